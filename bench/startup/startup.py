"""Startup benchmark: Kavri's test build beside a bare GTK 4 + WebKitGTK window loading the same page.

For each program and run it measures the wall time from exec to the page's "load-finished" line, and the
peak memory of the whole process tree (UI, network and web processes): the highest sum of resident sizes
seen while sampling, the sum of each process's own high-water mark (VmHWM) read just before the end, and
the tree's proportional set size then (shared pages counted once).
Runs alternate between the two programs so that the machine's drift hits both alike; the figures are
medians, and the ratios compare them within this one run. Nothing is asserted.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
SAMPLE_EVERY = 0.005  # seconds
SETTLE = 1.0  # seconds of sampling after the load finished: the page's first script runs in them


def descendants(root):
    """The process ids of root and everything below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            parents.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(parents.get(pid, []))
    return found


def resident_bytes(pid):
    try:
        with open(f"/proc/{pid}/statm") as f:
            return int(f.read().split()[1]) * PAGE_SIZE
    except (OSError, IndexError):
        return 0


def high_water_bytes(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def proportional_bytes(pid):
    """The process's proportional set size: shared pages counted once across the tree."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def one_run(command, env, timeout):
    """Starts the program, waits for its load-finished line, samples memory, ends it. Returns figures."""
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True, start_new_session=True)
    loaded = threading.Event()

    def read_events():
        for line in process.stdout:
            if line.startswith("load-finished\t") and not loaded.is_set():
                loaded.finished_at = time.monotonic()
                loaded.set()

    reader = threading.Thread(target=read_events, daemon=True)
    reader.start()

    peak = 0
    tree = [process.pid]
    last_tree_scan = 0.0
    settle_until = None
    while True:
        now = time.monotonic()
        if now - last_tree_scan > 0.05:
            tree = descendants(process.pid)
            last_tree_scan = now
        peak = max(peak, sum(resident_bytes(pid) for pid in tree))
        if loaded.is_set() and settle_until is None:
            settle_until = now + SETTLE
        if settle_until is not None and now >= settle_until:
            break
        if process.poll() is not None or now - start > timeout:
            break
        time.sleep(SAMPLE_EVERY)

    tree = descendants(process.pid)
    high_water = sum(high_water_bytes(pid) for pid in tree)
    proportional = sum(proportional_bytes(pid) for pid in tree)
    processes = len(tree)
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    for pid in tree[1:]:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if not loaded.is_set():
        raise RuntimeError(f"{command[0]} printed no load-finished line within {timeout} s")
    return {"load": loaded.finished_at - start, "peak": peak, "hwm": high_water, "pss": proportional,
            "processes": processes}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kavri", required=True, help="the kavri-e2e program")
    parser.add_argument("--bare", required=True, help="the bare window program")
    parser.add_argument("--page", required=True, help="the launcher page's bytes, for the bare window")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()

    if not os.access(args.kavri, os.X_OK):
        sys.exit(f"{args.kavri} is missing: build the kavri-e2e target first")
    programs = {"kavri": [args.kavri], "bare": [args.bare, args.page]}
    results = {name: [] for name in programs}
    with tempfile.TemporaryDirectory(prefix="kavri-bench-") as scratch:
        for run in range(args.runs + 1):  # the first round warms the disk cache and is not counted
            for name, command in programs.items():
                home = os.path.join(scratch, f"{name}-{run}")
                env = dict(os.environ)
                env.update({
                    "HOME": home,
                    "XDG_DATA_HOME": os.path.join(home, "data"),
                    "XDG_CACHE_HOME": os.path.join(home, "cache"),
                    "XDG_CONFIG_HOME": os.path.join(home, "config"),
                    # The launcher's probe must fail at once and leave the machine for nowhere: a proxy
                    # on a port where nothing listens.
                    "https_proxy": "http://127.0.0.1:9",
                    "http_proxy": "http://127.0.0.1:9",
                    "no_proxy": "",
                })
                figures = one_run(command, env, args.timeout)
                if run:
                    results[name].append(figures)

    mib = 1024 * 1024
    print(f"startup, {args.runs} runs each (medians; ratio = kavri / bare)")
    print(f"{'':28}{'kavri':>10}{'bare':>10}{'ratio':>8}")
    rows = [
        ("exec to load-finished (ms)", "load", 1000),
        ("peak tree RSS, sampled (MiB)", "peak", 1 / mib),
        ("sum of VmHWM (MiB)", "hwm", 1 / mib),
        ("PSS at the end (MiB)", "pss", 1 / mib),
        ("processes in the tree", "processes", 1),
    ]
    for label, key, scale in rows:
        kavri = statistics.median(r[key] for r in results["kavri"]) * scale
        bare = statistics.median(r[key] for r in results["bare"]) * scale
        print(f"{label:28}{kavri:10.1f}{bare:10.1f}{kavri / bare:8.2f}")
    for name in programs:
        loads = ", ".join(f"{r['load'] * 1000:.0f}" for r in results[name])
        print(f"{name} load times (ms): {loads}")


if __name__ == "__main__":
    main()

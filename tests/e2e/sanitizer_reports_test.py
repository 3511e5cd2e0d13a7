"""The harness's reading of a run's standard error: the sanitizers' reports that fail the tests, and the
engine's faults that asan_engine.supp sets apart. The fixture is a report as a page process wrote it."""
import os
import unittest

from harness import HERE, sanitizer_reports

with open(os.path.join(HERE, "fixtures", "engine_segv.stderr")) as f:
    ENGINE_SEGV = f.read()
OUR_FRAME = "    #3 0x7f8d8d3b5a9a in on_send_request app/shell/gtk/page_guard.cpp:58\n"
UBSAN = "app/url/url.cpp:12:5: runtime error: signed integer overflow\n"


class SanitizerReportsTest(unittest.TestCase):
    def test_only_a_whole_report_of_a_listed_engine_fault_is_set_apart(self):
        frame_3 = ENGINE_SEGV.index("    #3 ")
        cases = (  # name, standard error, whether it fails the tests, how many are set apart
            ("the engine's listed fault", ENGINE_SEGV, False, 1),
            ("cut short before its stack", ENGINE_SEGV[:ENGINE_SEGV.index("    #0 ")], True, 0),
            ("cut short before its thread", ENGINE_SEGV[:ENGINE_SEGV.index("Thread T18")], True, 0),
            ("a frame of ours", ENGINE_SEGV[:frame_3] + OUR_FRAME + ENGINE_SEGV[ENGINE_SEGV.index("    #4 "):],
             True, 0),
            ("another thread", ENGINE_SEGV.replace("(teFrame runloop)", "(WebCore: Worker)"), True, 0),
            ("another kind", ENGINE_SEGV.replace("AddressSanitizer: SEGV on", "AddressSanitizer: BUS on"),
             True, 0),
            ("a report of ours after it", ENGINE_SEGV + UBSAN, True, 1),
            ("nothing", "Gtk-Message: a line of the toolkit's\n", False, 0),
        )
        for name, text, fails, set_apart in cases:
            with self.subTest(name):
                ours, apart = sanitizer_reports(text)
                self.assertEqual(bool(ours), fails, ours)
                self.assertEqual(len(apart), set_apart)
                if fails:
                    self.assertIn("Sanitizer" if "runtime error" not in ours else "runtime error", ours)


if __name__ == "__main__":
    unittest.main()

// The launcher page in headless Chromium. The page is served at the local asset origin and the service is
// simulated, both by request interception; time is Playwright's clock, paused, so timers fire only when a
// test moves it and every probe's ping tells the fake moment it was sent.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { chromium } from "playwright-core";

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run this test through ctest`);
  return value;
}

const SERVICE = setting("KAVRI_SERVICE_ORIGIN");
const LAUNCHER = setting("KAVRI_ASSET_ORIGIN") + "/";
const PAGE_FILE = setting("KAVRI_PAGE");
const ARTEFACTS = setting("KAVRI_ARTEFACTS");
const HOME = SERVICE + "/home";
const SOURCE = readFileSync(PAGE_FILE, "utf8");
const PAGE = SOURCE.replaceAll("@KAVRI_SERVICE_ORIGIN@", SERVICE);

const T0 = Date.UTC(2026, 2, 2, 9, 30, 0);

const CONNECTING = {
  title: "Opening Kavri…",
  msg: "Connecting to your books.",
  spinShown: true,
  retryShown: false,
};
const OFFLINE = {
  title: "You're offline",
  msg: "Kavri needs an internet connection to open your books. We'll keep trying.",
  spinShown: false,
  retryShown: true,
};

// Reports to the test what each fetch of the page asks for, as the browser normalises it, and when it settles.
function spyOnFetch() {
  const realFetch = window.fetch;
  window.fetch = function (input, init) {
    const { url, method, mode, cache, credentials } = new Request(input, init);
    window.reportFetch({ url, method, mode, cache, credentials });
    const answer = realFetch.call(this, input, init);
    const settled = () => window.reportSettled(url);
    answer.then(settled, settled);
    return answer;
  };
}

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
});
after(async () => {
  await browser?.close();
});

async function until(what, condition) {
  for (let i = 0; i < 1000; i++) {
    if (await condition()) return;
    await sleep(10);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Opens the launcher in a window of the main window's opening size, or of `viewport`. `answer(route, index)`
// plays the service for each probe; returning nothing leaves the probe hanging, to be answered later
// through `probes[i].route`.
async function launch(t, answer, viewport = { width: 1280, height: 820 }) {
  const context = await browser.newContext({ viewport });
  t.after(() => context.close());
  const page = await context.newPage();
  // The clock runs until paused; starting it a minute early leaves time to pause it at T0.
  await page.clock.install({ time: T0 - 60000 });
  await page.clock.pauseAt(T0);
  const fetches = [];
  const settled = [];
  await page.exposeFunction("reportFetch", (request) => fetches.push(request));
  await page.exposeFunction("reportSettled", (url) => settled.push(url));
  await page.addInitScript(spyOnFetch);

  const probes = [];
  const homeVisits = [];
  const strays = [];
  await page.route("**/*", async (route) => {
    const request = route.request();
    const url = request.url();
    if (url === LAUNCHER) {
      return route.fulfill({ status: 200, contentType: "text/html", body: PAGE });
    }
    if (url.startsWith(SERVICE + "/icon.png?")) {
      const probe = { url, ping: new URL(url).searchParams.get("ping"), route };
      probes.push(probe);
      return answer(route, probes.length - 1);
    }
    if (url === HOME && request.isNavigationRequest()) {
      homeVisits.push(url);
      return route.fulfill({ status: 200, contentType: "text/html", body: "<title>Home</title>" });
    }
    strays.push(url);
    return route.abort();
  });
  t.after(() => assert.deepEqual(strays, [], "the page made no other request"));

  await page.goto(LAUNCHER);

  const app = {
    page,
    probes,
    homeVisits,
    // Waits for the probes made so far to reach the service, then checks that no further one comes.
    async expectPings(offsets) {
      await until(`${offsets.length} probes`, () => probes.length >= offsets.length);
      await sleep(150);
      assert.deepEqual(
        probes.map((p) => Number(p.ping) - T0),
        offsets,
        "probes sent at these moments (ms after load)",
      );
    },
    view: () =>
      page.evaluate(() => {
        const shown = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
        return {
          title: document.getElementById("title").textContent,
          msg: document.getElementById("msg").textContent,
          spinShown: shown("spin"),
          retryShown: shown("retry"),
        };
      }),
    async expectView(expected, what) {
      assert.deepEqual(await app.view(), expected, what);
    },
    waitForView: (expected) =>
      page.waitForFunction((title) => document.getElementById("title").textContent === title, expected.title),
    fetches,
    settled,
    // Moves the fake clock to `ms` after load, firing every timer due on the way.
    runTo: async (ms) => page.clock.runFor(T0 + ms - (await page.evaluate(() => Date.now()))),
    online: () => page.evaluate(() => window.dispatchEvent(new Event("online"))),
    async expectLeft() {
      await page.waitForURL(HOME);
      assert.deepEqual(homeVisits, [HOME], "the home page opened once");
    },
  };
  return app;
}

const refuse = (route) => route.abort("internetdisconnected");
const hang = () => {};
const png = { status: 200, contentType: "image/png", body: Buffer.from("89504e470d0a1a0a", "hex") };

describe("the built-in file", () => {
  test("ends every line in CR LF and leaves the service origin to the build", () => {
    const lines = SOURCE.split("\r\n");
    assert.equal(lines.pop(), "", "the last line ends in CR LF too");
    assert.deepEqual(
      lines.filter((line) => line.includes("\n") || line.includes("\r")),
      [],
      "no bare LF or CR",
    );
    assert.match(SOURCE, /@KAVRI_SERVICE_ORIGIN@/);
    assert.doesNotMatch(SOURCE, /https?:\/\//, "no address is typed in the page");
  });

  test("is one self-contained document with the given properties and elements", async (t) => {
    const { page, expectView } = await launch(t, hang);
    const doc = await page.evaluate(() => ({
      doctype: document.doctype?.name,
      lang: document.documentElement.lang,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name="viewport"]')?.content,
      colorScheme: document.querySelector('meta[name="color-scheme"]')?.content,
      title: document.title,
      bodyChildren: [...document.body.children].map((e) => e.tagName + (e.className ? "." + e.className : "")),
      elements: [...document.querySelectorAll(".box, .box *")].map((e) => ({
        tag: e.tagName,
        cls: e.className,
        id: e.id,
        text: e.children.length ? null : e.textContent,
        hidden: e.hidden,
      })),
      outside: [...document.querySelectorAll("a, link, iframe, img, object, embed, [src], [href]")].length,
      storage: [localStorage.length, sessionStorage.length, document.cookie],
    }));
    assert.deepEqual(doc, {
      doctype: "html",
      lang: "en",
      charset: "UTF-8",
      viewport: "width=device-width, initial-scale=1",
      colorScheme: "light",
      title: "Kavri",
      bodyChildren: ["DIV.box", "SCRIPT"],
      elements: [
        { tag: "DIV", cls: "box", id: "", text: null, hidden: false },
        { tag: "DIV", cls: "mark", id: "", text: "K", hidden: false },
        { tag: "H1", cls: "", id: "title", text: "Opening Kavri…", hidden: false },
        { tag: "DIV", cls: "spin", id: "spin", text: "", hidden: false },
        { tag: "P", cls: "", id: "msg", text: "Connecting to your books.", hidden: false },
        { tag: "BUTTON", cls: "", id: "retry", text: "Try again", hidden: true },
      ],
      outside: 0,
      storage: [0, 0, ""],
    });
    await expectView(CONNECTING, "the connecting view while the first probe is out");
  });

  // What the design table is for, rather than its values: the box sits in the middle of the window at
  // the size it opens at and at its smallest, without scrolling; every text is readable against what is
  // behind it; the button speaks in the page's font; the spinner turns evenly and without end.
  test("centres both views in the window, without scrolling, at the opening and the smallest window size", async (t) => {
    mkdirSync(ARTEFACTS, { recursive: true });
    for (const [width, height] of [
      [1280, 820],
      [960, 640],
    ]) {
      const app = await launch(t, (route, index) => (index === 0 ? hang() : refuse(route)), { width, height });
      for (const [view, name] of [
        [CONNECTING, "connecting"],
        [OFFLINE, "offline"],
      ]) {
        if (view === OFFLINE) await app.runTo(10000);
        await app.expectView(view, name);
        if (width === 1280) {
          await app.page.screenshot({ path: join(ARTEFACTS, `launcher-${name}.png`), animations: "disabled" });
        }
        const layout = await app.page.evaluate(() => {
          const rect = (e) => e.getBoundingClientRect();
          const box = rect(document.querySelector(".box"));
          const shown = [...document.querySelectorAll(".box > *")].filter((e) => !e.hidden);
          return {
            offCentre: [
              Math.abs(box.left + box.width / 2 - innerWidth / 2),
              Math.abs(box.top + box.height / 2 - innerHeight / 2),
            ],
            textWidth: rect(document.getElementById("msg")).width,
            scrolls: [
              document.scrollingElement.scrollWidth > innerWidth,
              document.scrollingElement.scrollHeight > innerHeight,
            ],
            offAxis: shown.map((e) => Math.abs(rect(e).left + rect(e).width / 2 - (box.left + box.width / 2))),
          };
        });
        const what = `${name} view at ${width} x ${height}`;
        assert.ok(Math.max(...layout.offCentre) <= 1, `${what}: the box is centred (${layout.offCentre})`);
        assert.ok(layout.textWidth <= 420, `${what}: lines are at most 420px long (${layout.textWidth})`);
        assert.deepEqual(layout.scrolls, [false, false], `${what}: nothing scrolls`);
        assert.ok(Math.max(...layout.offAxis) <= 1, `${what}: its parts are centred across (${layout.offAxis})`);
      }
    }
  });

  test("has readable text, a button in the page's font and a spinner that turns evenly without end", async (t) => {
    const { page } = await launch(t, hang);
    const looks = await page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      const rgb = (colour) => colour.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
      // The contrast ratio of two sRGB colours, as WCAG 2 defines it.
      const luminance = (colour) => {
        const [r, g, b] = rgb(colour).map((v) => {
          const c = v / 255;
          return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const contrast = (a, b) => {
        const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
        return (light + 0.05) / (dark + 0.05);
      };
      const page = style("body").backgroundColor;
      const retry = document.getElementById("retry");
      retry.hidden = false;
      const spinner = document.getElementById("spin").getAnimations()[0];
      const turnAt = (ms) => {
        spinner.currentTime = ms;
        const m = new DOMMatrix(getComputedStyle(document.getElementById("spin")).transform);
        return Math.round((Math.atan2(m.b, m.a) * 180) / Math.PI);
      };
      return {
        contrast: {
          heading: contrast(style("h1").color, page),
          paragraph: contrast(style("p").color, page),
          mark: contrast(style(".mark").color, style(".mark").backgroundColor),
          button: contrast(style("button").color, style("button").backgroundColor),
        },
        buttonFont: [style("button").fontFamily, style("button").fontSize],
        pageFont: [style("body").fontFamily, style("body").fontSize],
        arcStandsOut: contrast(style(".spin").borderTopColor, style(".spin").borderBottomColor) > 1.5,
        turns: [turnAt(0), turnAt(200), turnAt(400), turnAt(600), turnAt(800 * 1000 + 200)],
        endless: spinner.effect.getComputedTiming().iterations,
      };
    });
    for (const [text, ratio] of Object.entries(looks.contrast)) {
      assert.ok(ratio >= 4.5, `${text}: contrast ${ratio.toFixed(2)} is below 4.5:1`);
    }
    assert.deepEqual(looks.buttonFont, looks.pageFont, "the button speaks in the page's font");
    assert.ok(looks.arcStandsOut, "the spinner's arc stands out from its track");
    assert.deepEqual(looks.turns, [0, 90, 180, -90, 90], "a quarter turn every 0.2 s, a thousand turns on");
    assert.equal(looks.endless, Infinity);
  });

  test("never displays an element with the hidden attribute, whatever its other rules", async (t) => {
    const { page } = await launch(t, hang);
    const displays = await page.evaluate(() => {
      // A rule more specific than any of the page's own, which the hidden rule must still beat.
      const style = document.createElement("style");
      style.textContent = "html body :is(#title, #spin, #msg, #retry, .box, .mark) { display: block; }";
      document.head.append(style);
      return [...document.querySelectorAll(".box, .box *")].map((e) => {
        e.hidden = true;
        return getComputedStyle(e).display;
      });
    });
    assert.deepEqual(displays, Array(6).fill("none"));
  });
});

describe("reaching the service", () => {
  for (const [name, response] of [
    ["an image", png],
    ["status 404", { status: 404, body: "not found" }],
    ["status 500", { status: 500, body: "broken" }],
  ]) {
    test(`${name} to the probe opens the home page in place of the launcher`, async (t) => {
      const app = await launch(t, (route) => route.fulfill(response));
      await app.expectLeft();
      await app.expectPings([0]);
      assert.match(app.probes[0].url, /\/icon\.png\?ping=\d+$/);
      // The simulated service sends no CORS headers: a probe in cors mode would fail here.
      assert.deepEqual(app.fetches, [
        { url: app.probes[0].url, method: "GET", mode: "no-cors", cache: "no-store", credentials: "same-origin" },
      ]);
      await app.page.goBack();
      assert.notEqual(app.page.url(), LAUNCHER, "going back does not return to the launcher");
    });
  }
});

describe("without the service", () => {
  test("no network: the offline view at once and a new attempt 8 s after each failure", async (t) => {
    const app = await launch(t, refuse);
    await app.waitForView(OFFLINE);
    await app.expectView(OFFLINE, "offline as soon as the probe fails");
    for (const failure of [0, 8000, 16000]) {
      await app.runTo(failure + 7999);
      await app.expectView(OFFLINE, `still offline just before ${failure + 8000} ms`);
      await app.runTo(failure + 8000);
      await app.expectPings([0, 8000, 16000, 24000].filter((ping) => ping <= failure + 8000));
      await app.waitForView(OFFLINE);
    }
    const urls = app.probes.map((p) => p.url);
    assert.equal(new Set(urls).size, urls.length, "every probe has its own URL");
  });

  test("a probe that never answers: offline at 10 s, its late answer ignored, next attempt at 18 s", async (t) => {
    const app = await launch(t, hang);
    await app.expectPings([0]);
    await app.runTo(9999);
    await app.expectView(CONNECTING, "still connecting just before the time-out");
    await app.runTo(10000);
    await app.expectView(OFFLINE, "offline at the time-out");

    await app.probes[0].route.fulfill(png);
    await until("the late answer to reach the page", () => app.settled.includes(app.probes[0].url));
    await sleep(150);
    assert.equal(app.page.url(), LAUNCHER, "the late answer does not leave");
    assert.deepEqual(app.homeVisits, []);
    await app.expectView(OFFLINE, "the late answer changes nothing");

    await app.runTo(17999);
    await app.runTo(18000);
    await app.expectPings([0, 18000]);
    await app.expectView(CONNECTING, "a new attempt at 18 s");
    await app.runTo(28000);
    await app.expectView(OFFLINE, "the second attempt times out 10 s after it began");
    await app.runTo(36000);
    await app.expectPings([0, 18000, 36000]);
  });

  test('"Try again" 2 s into the offline view: connecting at once, and the retry timer still fires', async (t) => {
    const app = await launch(t, (route, index) => (index === 0 ? refuse(route) : hang()));
    await app.waitForView(OFFLINE);
    await app.runTo(2000);
    await app.page.getByRole("button", { name: "Try again" }).click();
    await app.expectView(CONNECTING, "connecting as soon as the button is clicked");
    await app.expectPings([0, 2000]);
    await app.runTo(7999);
    await app.expectPings([0, 2000]);
    await app.runTo(8000);
    await app.expectPings([0, 2000, 8000]);
    await app.expectView(CONNECTING, "the second attempt runs beside the first");

    await app.probes[2].route.fulfill(png);
    await app.expectLeft();
  });

  test('a "Try again" that fails as well restarts the retry timer: the next attempt 8 s after that failure', async (t) => {
    const app = await launch(t, refuse);
    await app.waitForView(OFFLINE);
    await app.runTo(2000);
    await app.page.getByRole("button", { name: "Try again" }).click();
    await app.expectPings([0, 2000]);
    await app.waitForView(OFFLINE);
    await app.runTo(9999);
    await app.expectPings([0, 2000]);
    await app.runTo(10000);
    await app.expectPings([0, 2000, 10000]);
  });

  for (const first of [0, 1]) {
    test(`the "online" event during an attempt starts a second one; attempt ${first + 1} answering first leaves`, async (t) => {
      const app = await launch(t, hang);
      await app.runTo(3000);
      await app.online();
      await app.expectPings([0, 3000]);
      await app.expectView(CONNECTING, "both attempts are out");
      await app.probes[first].route.fulfill(png);
      await app.expectLeft();
    });
  }

  test("a time-out of one attempt shows the offline view while another runs, whose answer still leaves", async (t) => {
    const app = await launch(t, hang);
    await app.runTo(3000);
    await app.online();
    await app.expectPings([0, 3000]);
    await app.runTo(10000);
    await app.expectView(OFFLINE, "the first attempt timed out");
    await app.probes[1].route.fulfill({ status: 503, body: "" });
    await app.expectLeft();
  });
});

describe("for assistive technology and the keyboard", () => {
  test("a real heading and status, the mark hidden, and a button reached by Tab", async (t) => {
    const app = await launch(t, (route, index) => (index === 0 ? refuse(route) : hang()));
    const { page } = app;
    await app.waitForView(OFFLINE);
    assert.equal(
      await page.locator("body").ariaSnapshot(),
      ['- heading "You\'re offline" [level=1]', `- status: ${OFFLINE.msg}`, '- button "Try again"'].join("\n"),
      "the mark is not in the accessibility tree",
    );
    assert.deepEqual(
      await page.evaluate(() => {
        const msg = document.getElementById("msg");
        return [msg.getAttribute("role"), msg.getAttribute("aria-live")];
      }),
      ["status", "polite"],
      "the message is a polite live region, so its change to the offline text is announced",
    );
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "retry", "Tab reaches the button");
    await app.runTo(500);
    await page.keyboard.press("Enter");
    await app.expectView(CONNECTING, "Enter on the button starts an attempt");
    await app.expectPings([0, 500]);
  });
});

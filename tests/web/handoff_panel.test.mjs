import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  artifactPath, handoffScript, newPage, serviceOrigin, useBrowser,
} from "./harness.mjs";

const signInUrl = `${serviceOrigin}/api/auth/signin?callbackUrl=%2Fdesktop`;
const panelStyle = "position:fixed;inset:auto 24px 24px auto;z-index:10000;max-width:calc(100vw - 48px);width:400px;padding:24px;border:1px solid #e2e8f0;border-radius:16px;background:#fff;color:#0f172a;font-family:var(--font-geist-sans,Geist),Arial,sans-serif;font-size:16px;line-height:1.6;box-sizing:border-box";
const headingStyle = "font-size:20px;font-weight:600;line-height:1.4;margin:0 0 16px";
const messageStyle = "margin:0;color:#475569";
const actionsStyle = "display:flex;flex-wrap:wrap;gap:16px;margin-top:24px";

const session = useBrowser();

// The service stand-in with the page's timers on a fake clock, so the test
// moves time on and the script keeps its real 75000 ms.
async function openServicePage(options = {}) {
  const page = await newPage(session.browser, session.server.origin, { viewport: { width: 1280, height: 800 }, ...options });
  await page.clock.install({ time: new Date("2025-01-01T09:00:00Z") });
  await page.goto(`${session.server.origin}/service`);
  // Hold the clock, so that only runFor moves it.
  await page.clock.pauseAt(new Date("2025-01-01T09:00:10Z"));
  return page;
}

function readPanel(page) {
  return page.evaluate(() => {
    const panels = document.querySelectorAll("section[aria-label='Desktop sign-in']");
    const panel = panels[panels.length - 1];
    const state = window.__zunDesktopHandoff;
    return {
      panels: panels.length,
      styles: document.head.querySelectorAll("style").length,
      isLastOfBody: document.body.lastElementChild === panel,
      attributes: Object.fromEntries([...panel.attributes].map((a) => [a.name, a.value])),
      children: [...panel.children].map((child) => ({
        tag: child.tagName.toLowerCase(),
        style: child.getAttribute("style"),
        text: child.tagName === "DIV" ? null : child.textContent,
      })),
      links: [...panel.querySelectorAll("a")].map((a) => ({
        text: a.textContent,
        href: a.getAttribute("href"),
        className: a.className,
        primary: a.getAttribute("data-primary"),
        target: a.getAttribute("target"),
      })),
      state: {
        keys: Object.keys(state ?? {}).sort(),
        panelIsShown: state?.panel === panel,
        styleInHead: state?.style?.parentNode === document.head,
        timerIsNumber: typeof state?.timer === "number",
      },
    };
  });
}

const waitingChildren = [
  { tag: "h2", style: headingStyle, text: "Signing in\u2026" },
  { tag: "p", style: messageStyle, text: "Finish signing in with your browser." },
];

describe("hand-off panel", () => {
  test("the script is the fixed text, the URL as a JSON string and a close", () => {
    const script = handoffScript(signInUrl);
    assert.ok(script.startsWith("(function (handoffUrl) {"));
    assert.ok(script.endsWith(`})\n(${JSON.stringify(signInUrl)});`));
  });

  test("waiting state: texts, attributes, inline styles and page state", async () => {
    const page = await openServicePage();
    await page.evaluate(handoffScript(signInUrl));
    const panel = await readPanel(page);
    assert.deepEqual(panel, {
      panels: 1,
      styles: 1,
      isLastOfBody: true,
      attributes: { role: "status", "aria-live": "polite", "aria-label": "Desktop sign-in", style: panelStyle },
      children: waitingChildren,
      links: [],
      state: { keys: ["panel", "style", "timer"], panelIsShown: true, styleInHead: true, timerIsNumber: true },
    });
    const box = await page.$eval("section", (s) => {
      const r = s.getBoundingClientRect();
      return { right: innerWidth - r.right, bottom: innerHeight - r.bottom, width: r.width,
        zIndex: getComputedStyle(s).zIndex, position: getComputedStyle(s).position };
    });
    assert.deepEqual(box, { right: 24, bottom: 24, width: 400, zIndex: "10000", position: "fixed" });
    await page.screenshot({ path: artifactPath("handoff-waiting.png") });
    await page.context().close();
  });

  test("after 75000 ms: the second texts and the two links", async () => {
    const page = await openServicePage();
    await page.evaluate(handoffScript(signInUrl));
    await page.clock.runFor(74999);
    assert.deepEqual((await readPanel(page)).children, waitingChildren);
    await page.clock.runFor(1);
    const panel = await readPanel(page);
    assert.deepEqual(panel.children, [
      { tag: "h2", style: headingStyle, text: "Desktop sign-in did not finish" },
      { tag: "p", style: messageStyle, text: "Use Lumeno in your browser, or retry desktop sign-in." },
      { tag: "div", style: actionsStyle, text: null },
    ]);
    assert.deepEqual(panel.links, [
      { text: "Sign in on the web", href: `${serviceOrigin}/login?desktopWeb=1`,
        className: "zun-desktop-handoff-action", primary: "true", target: null },
      { text: "Retry sign-in", href: signInUrl,
        className: "zun-desktop-handoff-action", primary: "false", target: null },
    ]);
    const colours = await page.$$eval("a", (links) => links.map((a) => {
      const s = getComputedStyle(a);
      return [s.backgroundColor, s.color, s.minHeight, s.textDecorationLine];
    }));
    assert.deepEqual(colours, [
      ["rgb(15, 23, 42)", "rgb(255, 255, 255)", "48px", "none"],
      ["rgba(0, 0, 0, 0)", "rgb(15, 23, 42)", "48px", "underline"],
    ]);
    await page.screenshot({ path: artifactPath("handoff-not-finished.png") });
    await page.context().close();
  });

  test("a second run leaves one panel in the waiting state; the first timer never fires", async () => {
    const page = await openServicePage();
    await page.evaluate(handoffScript(signInUrl));
    await page.clock.runFor(40000);
    await page.evaluate(handoffScript(`${serviceOrigin}/api/auth/signin?second=1`));
    await page.clock.runFor(40000);  // 80 s after the first run, 40 s after the second
    let panel = await readPanel(page);
    assert.equal(panel.panels, 1);
    assert.equal(panel.styles, 1);
    assert.deepEqual(panel.children, waitingChildren);
    assert.equal(panel.state.panelIsShown, true);
    await page.clock.runFor(35000);
    panel = await readPanel(page);
    assert.equal(panel.panels, 1);
    assert.equal(panel.links[1].href, `${serviceOrigin}/api/auth/signin?second=1`);
    await page.context().close();
  });

  test("a backslash is doubled in the JSON string and single in the retry link", async () => {
    const url = `${serviceOrigin}/api/auth/signin?callbackUrl=%2Fdesktop&x=a\\b`;
    const script = handoffScript(url);
    assert.ok(script.endsWith(`?callbackUrl=%2Fdesktop&x=a\\\\b");`), script.slice(-60));
    const page = await openServicePage();
    await page.evaluate(script);
    await page.clock.runFor(75000);
    assert.equal((await readPanel(page)).links[1].href, url);
    await page.context().close();
  });

  test("a narrow viewport: the panel keeps 24 px each side and each link fills its width", async () => {
    const page = await openServicePage({ viewport: { width: 400, height: 700 } });
    await page.evaluate(handoffScript(signInUrl));
    await page.clock.runFor(75000);
    const sizes = await page.evaluate(() => {
      const panel = document.querySelector("section").getBoundingClientRect();
      const actions = document.querySelector("section div");
      return {
        panel: [panel.left, panel.width],
        links: [...actions.querySelectorAll("a")].map((a) => a.getBoundingClientRect().width),
        inner: actions.clientWidth,
      };
    });
    assert.deepEqual(sizes.panel, [24, 352]);
    assert.deepEqual(sizes.links, [sizes.inner, sizes.inner]);
    assert.equal(sizes.inner, 352 - 2 * 24 - 2);
    await page.screenshot({ path: artifactPath("handoff-narrow.png") });
    await page.context().close();
  });

  test("wide viewports keep the links at their own width", async () => {
    const page = await openServicePage({ viewport: { width: 481, height: 700 } });
    await page.evaluate(handoffScript(signInUrl));
    await page.clock.runFor(75000);
    const [first, inner] = await page.evaluate(() => [
      document.querySelector("section a").getBoundingClientRect().width,
      document.querySelector("section div").clientWidth,
    ]);
    assert.ok(first < inner, `${first} < ${inner}`);
    await page.context().close();
  });

  for (const reducedMotion of ["no-preference", "reduce"]) {
    test(`links with reduced motion ${reducedMotion}`, async () => {
      const page = await openServicePage({ reducedMotion });
      await page.evaluate(handoffScript(signInUrl));
      await page.clock.runFor(75000);
      // Keep the press from navigating away.
      await page.evaluate(() => document.addEventListener("click", (e) => e.preventDefault(), true));
      const link = page.locator("a[data-primary='false']");
      const box = await link.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      // Transitions run on real time, not the page's fake clock.
      await new Promise((resolve) => setTimeout(resolve, 400));
      const style = await link.evaluate((a) => {
        const s = getComputedStyle(a);
        return { transition: s.transitionProperty, duration: s.transitionDuration, transform: s.transform,
          active: a.matches(":active") };
      });
      await page.mouse.up();
      if (reducedMotion === "reduce") {
        assert.deepEqual(style, { transition: "none", duration: "0s", transform: "none", active: true });
      } else {
        assert.deepEqual(style, { transition: "background, transform", duration: "0.15s, 0.15s",
          transform: "matrix(0.97, 0, 0, 0.97, 0, 0)", active: true });
      }
      await page.context().close();
    });
  }
});

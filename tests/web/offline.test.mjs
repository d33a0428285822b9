import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { artifactPath, newPage, useBrowser } from "./harness.mjs";

const english = {
  lang: "en",
  title: "Connection unavailable | Lumeno",
  heading: "Connection unavailable",
  connection: "Lumeno could not load. Check your connection, then retry.",
  scope: "This screen does not provide offline access. No messages or payments are queued here.",
  retry: "Retry connection",
  connecting: "Connecting to Lumeno...",
  failed: "Connection could not restart. Quit and reopen Lumeno to retry.",
};
const korean = {
  lang: "ko",
  title: "연결할 수 없어요 | Lumeno",
  heading: "연결할 수 없어요",
  connection: "Lumeno를 불러오지 못했어요. 연결 상태를 확인한 뒤 다시 시도해요.",
  scope: "이 화면에서는 오프라인으로 작업할 수 없어요. 메시지 전송이나 결제는 예약되지 않아요.",
  retry: "다시 연결하기",
  connecting: "Lumeno에 연결하고 있어요...",
  failed: "다시 연결하지 못했어요. Lumeno를 종료한 뒤 다시 열어 주세요.",
};

// A stand-in for the host's bridge: each call is recorded and stays pending
// until the test settles it.
function installBridge() {
  window.__calls = [];
  window.__ZUN__ = {
    invoke(command, args) {
      return new Promise((resolve, reject) => window.__calls.push({ command, args, resolve, reject }));
    },
  };
}

function setLanguage(language) {
  Object.defineProperty(Navigator.prototype, "language", { get: () => language });
}

const session = useBrowser();

async function openOfflinePage({ language, bridge = true, ...options } = {}) {
  const page = await newPage(session.browser, session.server.origin, options);
  if (language) {
    await page.addInitScript(setLanguage, language);
  }
  if (bridge) {
    await page.addInitScript(installBridge);
  }
  await page.goto(`${session.server.origin}/index.html`);
  return page;
}

function readTexts(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    heading: document.getElementById("heading").textContent,
    connection: document.getElementById("connection").textContent,
    scope: document.getElementById("scope").textContent,
    retry: document.getElementById("retry").textContent,
  }));
}

function readState(page) {
  return page.evaluate(() => ({
    disabled: document.getElementById("retry").disabled,
    status: document.getElementById("status").textContent,
    calls: window.__calls?.map(({ command, args }) => ({ command, args })),
  }));
}

function pick(texts, keys) {
  return Object.fromEntries(keys.map((key) => [key, texts[key]]));
}

const pageKeys = ["lang", "title", "heading", "connection", "scope", "retry"];

describe("offline page language", () => {
  for (const [language, texts] of [
    ["ko", korean], ["ko-KR", korean], ["KO-kr", korean],
    ["en-US", english], ["ja", english], ["de", english],
  ]) {
    test(`navigator.language ${language} gives the ${texts.lang} texts`, async () => {
      const page = await openOfflinePage({ language });
      assert.deepEqual(await readTexts(page), pick(texts, pageKeys));
      await page.click("#retry");
      assert.equal((await readState(page)).status, texts.connecting);
      await page.evaluate(() => window.__calls[0].reject(new Error("unavailable")));
      await page.waitForFunction((failed) => document.getElementById("status").textContent === failed,
        texts.failed);
      await page.context().close();
    });
  }

  test("the browser's own locale is followed", async () => {
    const page = await openOfflinePage({ locale: "ko-KR" });
    assert.deepEqual(await readTexts(page), pick(korean, pageKeys));
    await page.screenshot({ path: artifactPath("offline-ko.png") });
    await page.context().close();
  });
});

describe("offline page retry", () => {
  test("starts ready: button enabled, status empty, one status region", async () => {
    const page = await openOfflinePage({ language: "en-US" });
    assert.deepEqual(await readState(page), { disabled: false, status: "", calls: [] });
    const status = await page.$eval("#status", (p) => [p.getAttribute("role"), p.getAttribute("aria-live")]);
    assert.deepEqual(status, ["status", "polite"]);
    assert.equal(await page.$eval("#retry", (b) => b.type), "button");
    await page.screenshot({ path: artifactPath("offline-en.png") });
    await page.context().close();
  });

  test("a click disables the button at once and a second click while pending does nothing", async () => {
    const page = await openOfflinePage({ language: "en-US" });
    await page.click("#retry");
    assert.deepEqual(await readState(page), {
      disabled: true,
      status: english.connecting,
      calls: [{ command: "desktop_retry", args: {} }],
    });
    await page.click("#retry", { force: true });
    await page.$eval("#retry", (b) => b.click());
    assert.equal((await readState(page)).calls.length, 1);
    await page.context().close();
  });

  test("a rejected call shows the failure text and enables the button; the next click starts over", async () => {
    const page = await openOfflinePage({ language: "en-US" });
    await page.click("#retry");
    await page.evaluate(() => window.__calls[0].reject(new Error("untrusted origin")));
    await page.waitForFunction(() => !document.getElementById("retry").disabled);
    assert.deepEqual(await readState(page), {
      disabled: false,
      status: english.failed,
      calls: [{ command: "desktop_retry", args: {} }],
    });
    await page.click("#retry");
    const state = await readState(page);
    assert.equal(state.status, english.connecting);
    assert.equal(state.disabled, true);
    assert.equal(state.calls.length, 2);
    await page.context().close();
  });

  test("a fulfilled call changes nothing", async () => {
    const page = await openOfflinePage({ language: "en-US" });
    await page.click("#retry");
    await page.evaluate(() => window.__calls[0].resolve(null));
    // Give the page's promise jobs time to run.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    const state = await readState(page);
    assert.equal(state.disabled, true);
    assert.equal(state.status, english.connecting);
    await page.context().close();
  });

  test("a missing bridge object gives the failure text", async () => {
    const page = await openOfflinePage({ language: "en-US", bridge: false });
    await page.click("#retry");
    await page.waitForFunction(() => !document.getElementById("retry").disabled);
    assert.equal((await readState(page)).status, english.failed);
    await page.context().close();
  });

  test("a bridge that throws synchronously gives the failure text", async () => {
    const page = await openOfflinePage({ language: "en-US", bridge: false });
    await page.evaluate(() => {
      window.__ZUN__ = { invoke() { throw new TypeError("no channel"); } };
    });
    await page.click("#retry");
    await page.waitForFunction(() => !document.getElementById("retry").disabled);
    assert.equal((await readState(page)).status, english.failed);
    await page.context().close();
  });
});

describe("offline page styles and policy", () => {
  const rootColours = (page) => page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    return [root.color, root.backgroundColor];
  });

  test("light and dark schemes swap the two colours", async () => {
    const page = await openOfflinePage({ language: "en-US", colorScheme: "light" });
    assert.deepEqual(await rootColours(page), ["rgb(23, 32, 51)", "rgb(247, 245, 239)"]);
    await page.emulateMedia({ colorScheme: "dark" });
    assert.deepEqual(await rootColours(page), ["rgb(247, 245, 239)", "rgb(23, 32, 51)"]);
    await page.screenshot({ path: artifactPath("offline-en-dark.png") });
    await page.context().close();
  });

  test("keyboard focus shows the outline, mouse focus does not", async () => {
    const page = await openOfflinePage({ language: "en-US" });
    const outline = () => page.$eval("#retry", (b) => {
      const s = getComputedStyle(b);
      return [document.activeElement === b, s.outlineStyle, s.outlineWidth, s.outlineOffset, s.outlineColor];
    });
    await page.keyboard.press("Tab");
    assert.deepEqual(await outline(), [true, "solid", "2px", "4px", "rgb(23, 32, 51)"]);
    await page.evaluate(() => document.activeElement.blur());
    // Focus comes with the press; the click that follows disables the button.
    const [x, y] = await page.$eval("#retry", (b) => {
      const r = b.getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    });
    await page.mouse.move(x, y);
    await page.mouse.down();
    const [focused, style] = await outline();
    await page.mouse.up();
    assert.equal(focused, true);
    assert.equal(style, "none");
    await page.context().close();
  });

  test("the column, button size and Korean line breaking", async () => {
    const page = await openOfflinePage({ language: "ko", viewport: { width: 1280, height: 900 } });
    const layout = await page.evaluate(() => {
      const main = document.querySelector("main").getBoundingClientRect();
      const button = document.getElementById("retry").getBoundingClientRect();
      const body = getComputedStyle(document.body);
      return { width: main.width, top: main.top, left: main.left, button: button.height,
        wordBreak: body.wordBreak, wrap: body.overflowWrap };
    });
    assert.equal(layout.width, 480 + 48);  // 30rem of content and 1.5rem of padding each side
    assert.equal(layout.left, (1280 - 528) / 2);
    assert.equal(layout.top, 900 * 0.16);
    assert.ok(layout.button >= 44);
    assert.deepEqual([layout.wordBreak, layout.wrap], ["keep-all", "break-word"]);
    await page.context().close();
  });

  test("the policy blocks every load but its own files and the bridge scheme", async () => {
    const page = await openOfflinePage({ language: "en-US" });
    const violations = await page.evaluate(async (origin) => {
      const seen = [];
      document.addEventListener("securitypolicyviolation", (e) => seen.push(e.effectiveDirective));
      await fetch("zun-ipc://localhost/desktop_retry", { method: "POST", body: "{}" }).catch(() => {});
      await fetch(`${origin}/offline.css`).catch(() => {});
      const image = new Image();
      image.src = `${origin}/icon.png`;
      const script = document.createElement("script");
      script.textContent = "window.__inline = true";
      document.body.append(image, script);
      await new Promise((resolve) => setTimeout(resolve, 200));
      return { seen: seen.sort(), inline: window.__inline === true };
    }, session.server.origin);
    assert.deepEqual(violations, { seen: ["connect-src", "img-src", "script-src-elem"], inline: false });
    await page.context().close();
  });
});

// Shared set-up of the browser checks: a loopback server for the built-in
// files and a headless Chromium with a fresh profile.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = join(here, "..", "..");
export const artifacts = join(here, "artifacts");
export const serviceOrigin = "https://app.lumeno.example";

const contentTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

// A stand-in for the service's page that the hand-off panel is put over.
const servicePage = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Lumeno</title></head>
<body style="margin:0;font-family:sans-serif;background:#f8fafc">
<header style="padding:16px 24px;background:#0f172a;color:#fff">Lumeno</header>
<main style="padding:24px"><h1>Welcome back</h1><p>Sign in to continue.</p></main>
</body></html>
`;

// Serves offline/ at "/" as the host does, and the stand-in page at /service.
async function startServer() {
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    if (path === "/service") {
      response.writeHead(200, { "content-type": "text/html" });
      response.end(servicePage);
      return;
    }
    const name = path.slice(1);
    const extension = name.slice(name.lastIndexOf("."));
    if (!["index.html", "offline.js", "offline.css"].includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": contentTypes[extension] });
    response.end(readFileSync(join(repoRoot, "offline", name)));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, close: () => new Promise((resolve) => server.close(resolve)) };
}

// One server and one browser for a test file; the returned object is filled
// in before the file's first test runs.
export function useBrowser() {
  const session = {};
  before(async () => {
    session.server = await startServer();
    session.browser = await launchBrowser();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}

function launchBrowser() {
  return chromium.launch({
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
}

// Nothing may leave the machine: every request that is not for the loopback
// server is refused.
export async function newPage(browser, origin, options = {}) {
  const context = await browser.newContext(options);
  await context.route("**/*", (route) =>
    route.request().url().startsWith(origin + "/") ? route.continue() : route.abort());
  return context.newPage();
}

// The complete hand-off script for a URL, as the program makes it. CTest hands
// over the program-side writer; run alone, the script is put together here.
export function handoffScript(url) {
  const tool = process.env.ZUN_HANDOFF_SCRIPT_TOOL;
  if (tool) {
    return execFileSync(tool, [serviceOrigin, url], { encoding: "utf8" });
  }
  const fixed = readFileSync(join(repoRoot, "src", "shell", "handoff_panel.js"), "utf8")
    .replace('"@ZUN_SERVICE_ORIGIN@"', JSON.stringify(serviceOrigin));
  return fixed + JSON.stringify(url) + ");";
}

export function artifactPath(name) {
  mkdirSync(artifacts, { recursive: true });
  return join(artifacts, name);
}

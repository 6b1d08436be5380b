// The page in Debian's Chromium: a local server for the assembled page root
// with the window's policy header, a scripted stand-in for the shell's
// library, and a record of everything the page logs.
import { readFile } from "node:fs/promises";
import http from "node:http";
import path from "node:path";

import { chromium } from "playwright-core";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
};

// Serves `root`, with the three shell-*.js files taken from `standIn`.
// `requests` records every path asked for and its status.
export async function serve({ root, standIn, policy }) {
  const requests = [];
  const server = http.createServer(async (request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const name = pathname === "/" ? "index.html" : pathname.slice(1);
    const shellFile = /^assets\/shell-[a-z]+\.js$/.test(name);
    const base = shellFile ? standIn : root;
    const file = path.resolve(base, shellFile ? path.basename(name) : name);
    let body = null;
    if (file.startsWith(base + path.sep)) body = await readFile(file).catch(() => null);
    requests.push({ path: pathname, status: body ? 200 : 404 });
    if (!body) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    response.writeHead(200, {
      "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream",
      "Content-Security-Policy": policy,
      "X-Content-Type-Options": "nosniff",
      "Cache-Control": "no-store",
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export function launch() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
}

// Answers the page's calls as the test scripts them. Keys are command names
// for invoke, and "open", "ask" and "subscribe" for the dialogs and drops.
export class ScriptedShell {
  constructor() {
    this.calls = [];
    this.answers = new Map([
      ["subscribe", () => true],
      ["open", () => null],
      ["ask", () => false],
    ]);
  }

  on(key, answer) {
    this.answers.set(key, answer);
    return this;
  }

  calls_of(key) {
    return this.calls.filter((call) => call.key === key).map((call) => call.args);
  }

  async handle(kind, payload) {
    const key = kind === "invoke" ? payload.name : kind;
    const args = kind === "invoke" ? payload.args : payload;
    this.calls.push({ key, args });
    const answer = this.answers.get(key);
    try {
      if (!answer) throw `not scripted: ${key}`;
      const value = await answer(args);
      return value === undefined ? {} : { ok: value };
    } catch (failure) {
      return { reject: typeof failure === "string" ? failure : String(failure?.message ?? failure) };
    }
  }
}

// A promise the test resolves when it has looked at a busy screen.
export function gate() {
  let open;
  const opened = new Promise((resolve) => {
    open = resolve;
  });
  return { open, wait: () => opened };
}

// Opens the page with a fresh shell; `log` collects console messages, page
// errors, dialogs the page raised and policy violations.
export async function open_page(browser, url, { width = 960, height = 760, shell = new ScriptedShell() } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const log = { console: [], errors: [], dialogs: [] };
  page.on("console", (message) => log.console.push({ type: message.type(), text: message.text() }));
  page.on("pageerror", (error) => log.errors.push(String(error)));
  page.on("dialog", (dialog) => {
    log.dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  await page.addInitScript(() => {
    globalThis.__violations = [];
    document.addEventListener("securitypolicyviolation", (event) =>
      globalThis.__violations.push(`${event.violatedDirective} ${event.blockedURI}`),
    );
  });
  await page.exposeFunction("__standIn", (kind, payload) => shell.handle(kind, payload));
  await page.goto(url);
  await page.waitForSelector("#app main");
  return { page, shell, log, context };
}

// Policy violations, page errors and raised dialogs seen so far.
export async function problems(page, log) {
  const violations = await page.evaluate(() => globalThis.__violations);
  // The policy's meta copy carries frame-ancestors too, which a meta element
  // cannot enforce; the browser says so once, and the header enforces it.
  const policy = log.console
    .filter((m) => /Content Security Policy|Refused to/i.test(m.text))
    .filter((m) => !/'frame-ancestors' is ignored when delivered via a <meta> element/.test(m.text))
    .map((m) => m.text);
  return [...violations, ...policy, ...log.errors, ...log.dialogs.map((d) => `dialog: ${d}`)];
}

// The page's accessibility tree as the browser builds it: role, name and
// description of every node that has a role.
export async function accessibility_tree(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  return nodes
    .filter((node) => !node.ignored && node.role?.value)
    .map((node) => ({
      role: node.role.value,
      name: node.name?.value ?? "",
      description: node.description?.value ?? "",
      expanded: node.properties?.find((property) => property.name === "expanded")?.value?.value,
    }));
}

// A real file drag from outside the browser, delivered at (x, y).
export async function drop_files_at(page, x, y, files) {
  const cdp = await page.context().newCDPSession(page);
  const data = { items: [], files, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) {
    await cdp.send("Input.dispatchDragEvent", { type, x, y, data });
  }
  await cdp.detach();
}

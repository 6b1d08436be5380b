// The page's screens and transitions in Chromium, with the shell's library
// replaced by a scripted stand-in.
//
// Environment: QUILLORY_PAGE_ROOT (the assembled page), QUILLORY_ARTIFACTS_DIR
// (where screenshots go; none are kept without it), and optionally
// QUILLORY_GUI and QUILLORY_SAMPLES_DIR for a preview of a real sample.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  ScriptedShell,
  accessibility_tree,
  drop_files_at,
  gate,
  launch,
  open_page,
  problems,
  serve,
} from "./support/browser.mjs";
import { page_manifest } from "./support/manifest.mjs";
import { FAILURE_TITLE, REASSURANCE, SENTENCES } from "./support/texts.mjs";
import { PEOPLE_NOTES, SKIPPED, VERIFIED, entry, people_entry, people_table, run_result, table } from "./support/reports.mjs";

const root = process.env.QUILLORY_PAGE_ROOT;
const artifacts = process.env.QUILLORY_ARTIFACTS_DIR ?? "";
const policy = readFileSync(new URL("../content-security-policy.txt", import.meta.url), "utf8").trim();
const manifest = page_manifest();

const INPUT = "/home/ann/Archive/PEOPLE.FP5";
const FOLDER = "/home/ann/Exports/people";
const ZONE_LABEL = "Choose your FileMaker database file — press Enter to browse, or drag a file here";
const OFFER = "Quillory reads .fp3, .FP3, .fp5 or .FP5 files — drop one of those and it'll open straight away.";
const NOTHING_CAME = "Nothing came through with that drop. Quillory reads .fp3, .FP3, .fp5 or .FP5 files — try dragging one over again.";
const GUARD_TEXT =
  "That folder already has something in it (for example “\u2068PEOPLE.csv\u2069”). Saving here keeps every file already in it: an export whose name is taken is saved under a numbered name, like “name (2).csv”. Nothing has been changed. Choose an empty folder — a brand-new one is perfect — or confirm you're happy to save into this one.";

const PEOPLE_REPLY = run_result({ files: [people_entry({ source_path: INPUT })] });

// A fuller preview: a wide table of customers, as a first-time user might see.
const CUSTOMER_COLUMNS = ["Customer ID", "Name", "Company", "Street", "City", "Phone", "Email", "Notes"];
const CUSTOMER_ROWS = [
  ["1001", "Ann Lee", "Lee & Daughters Bakery", "14 Harbour Road", "Oslo", "555-0101", "ann@leebakery.example", "Prefers deliveries before 9 a.m.; gate code 4471"],
  ["1002", "Bo Ek", "Ek Joinery", "2 Mill Lane", "Lund", "555-0102", "bo@ekjoinery.example", ""],
  ["1003", "Cy Moss", "", "77 Station Street", "York", "555-0103", "", "Moved in 2004"],
  ["1004", "Di Park", "Park Florists", "9 Rose Court", "Bath", "555-0104", "di@parkflorists.example", "Invoice quarterly"],
  ["1005", "Ed Holm", "Holm Marine Supplies Ltd", "1 Quay Side", "Cork", "555-0105", "orders@holmmarine.example", ""],
];
const CUSTOMERS_REPLY = run_result({
  files: [
    people_entry({
      source_path: "/home/ann/Archive/Customers 1998.fp5",
      creator: "Pro 5.0",
      tables: [people_table({ name: "Customers", field_count: 8, record_count: 1287, columns: CUSTOMER_COLUMNS, sample_rows: CUSTOMER_ROWS })],
      integrity_notes: [
        "Genuine FileMaker container detected: fp3/fp5 (FileMaker Pro 3-6 family) family.",
        "Read 1 table(s), 8 field definition(s), and 1287 record(s) out of your file.",
        "Text is decoded from MacRoman (the original character set), so accented letters and symbols are preserved.",
        "Your original file was opened read-only and left exactly as it was.",
        "This was a look, not a recovery: no file has been written anywhere on your computer.",
      ],
      limitations: [
        "This is a preview: 5 of your 1287 record(s) are shown here, and nothing has been saved to your computer. Running the full recovery writes every record to CSV, Excel (.xlsx) and JSON, with a SCHEMA.txt of the layout and a recovery report.",
        manifest.limitations[2],
      ],
    }),
  ],
});

const PROTECTED_REPLY = run_result({
  files: [
    entry({
      source_path: "/home/ann/Archive/Payroll.fp5",
      status: "protected",
      creator: "Pro 5.0",
      integrity_notes: [
        "Your original file was opened read-only and left exactly as it was.",
        "No password was tried and nothing was bypassed — recovery tools in this suite never crack protection.",
      ],
      error: "No readable field definitions or records were found in this FileMaker file.",
    }),
  ],
});

const export_reply = (exitCode, stderr = "", { files = null, integrity = VERIFIED, reportCopy } = {}) => ({
  exitCode,
  reportJson: files === null ? "" : JSON.stringify({ files }),
  stderr,
  stdout: "",
  exportDir: "reply's own folder, never shown",
  integrity,
  ...(reportCopy ? { reportCopy } : {}),
});

// What an export into FOLDER saved, as its report tells it.
const SAVED_PEOPLE = people_entry({
  source_path: INPUT,
  tables: [people_table({ csv_path: `${FOLDER}/PEOPLE.csv` })],
  xlsx_path: `${FOLDER}/PEOPLE.xlsx`,
  json_path: `${FOLDER}/PEOPLE.json`,
  schema_path: `${FOLDER}/PEOPLE.SCHEMA.txt`,
});
const FULL_DISK = `${FOLDER}/.PEOPLE.csv.partial: No space left on device (os error 28)`;
const NOTHING_SAVED_LINE =
  "Nothing was saved: no file could be recovered and written to the folder you chose. Your original has not been touched.";
const NOTHING_SAVED_TITLE = "Sorry — nothing could be saved there, and don't worry, I haven't touched your original.";
const FULL_DISK_REASON = "PEOPLE.FP5 could not be saved: the disk is full (No space left on device).";
const CHANGED = { algorithm: "SHA-256", before: VERIFIED.before, after: "0badc0ffee11223344556677889900aabbccddeeff00112233445566778899aa", verified: false };
const CHANGED_LINE =
  "Heads-up: the file's checksum changed during the export (before 3f2a9c1d7e5b…, after 0badc0ffee11…). Please tell us — this should never happen.";
const SIZE_NOTE =
  "The file's size does not match the block count its own index declares — it may be truncated or re-packed. What was readable is counted above; treat missing records as possible, not as proof they never existed.";

let server;
let browser;
const work = mkdtempSync(path.join(tmpdir(), "quillory-page-browser-"));

before(async () => {
  assert.ok(root && existsSync(path.join(root, "index.html")), "QUILLORY_PAGE_ROOT must name the assembled page");
  if (artifacts !== "") rmSync(artifacts, { recursive: true, force: true });
  server = await serve({ root, standIn: path.join(import.meta.dirname, "stand-in"), policy });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

class Session {
  static async open(options = {}) {
    const session = Object.assign(new Session(), await open_page(browser, server.url, options));
    if (options.subscribe !== false) {
      await session.page.waitForFunction(() => typeof globalThis.__standInDragDrop === "function");
    }
    return session;
  }

  phase() {
    return this.page.getAttribute("main", "data-phase");
  }

  // Lets the page finish what it started (its calls go through the test).
  settle() {
    return this.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
  }

  async until(condition, what = "the condition") {
    for (let i = 0; i < 300 && !condition(); i += 1) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.ok(condition(), `timed out waiting for ${what}`);
    await this.settle();
  }

  wait_phase(phase) {
    return this.page.waitForSelector(`main[data-phase="${phase}"]`);
  }

  text(selector) {
    return this.page.$eval(selector, (element) => element.textContent);
  }

  texts(selector) {
    return this.page.$$eval(selector, (elements) => elements.map((element) => element.textContent));
  }

  app_html() {
    return this.page.$eval("#app", (element) => element.innerHTML);
  }

  focused() {
    return this.page.evaluate(() => {
      const element = document.activeElement;
      return element?.id || element?.textContent?.trim() || element?.tagName;
    });
  }

  shell_drag(type, paths = []) {
    return this.page.evaluate(([kind, dropped]) => globalThis.__standInDragDrop({ type: kind, paths: dropped }), [type, paths]);
  }

  drop(paths) {
    return this.shell_drag("drop", paths);
  }

  async choose(file = INPUT) {
    this.shell.on("open", () => file);
    await this.page.click("#dropzone");
    await this.page.waitForSelector(".dropzone .chosen");
  }

  async preview(reply = PEOPLE_REPLY) {
    this.shell.on("run_rescue", () => reply);
    await this.page.click("#scan-btn");
    await this.page.waitForSelector('main[data-phase="preview"], main[data-phase="error"]');
  }

  async to_preview(reply = PEOPLE_REPLY) {
    await this.choose();
    await this.preview(reply);
    assert.equal(await this.phase(), "preview");
  }

  // Clicks the export button with the folder picker answering `folder` and
  // each export run answered by `answer` (args → reply, or throws a text).
  async export(answer, folder = FOLDER) {
    this.shell.on("open", () => folder);
    this.shell.on("run_rescue", answer);
    await this.page.click("#export-btn");
    await this.page.waitForSelector('main[data-phase="done"], main[data-phase="error"], main[data-phase="preview"]');
  }

  async shot(name) {
    if (artifacts === "") return;
    const size = this.page.viewportSize();
    const dir = path.join(artifacts, `${size.width}x${size.height}`);
    mkdirSync(dir, { recursive: true });
    await this.page.screenshot({ path: path.join(dir, `${name}.png`), animations: "disabled" });
  }

  // Fails on any policy violation, page error or dialog, then closes.
  async finish() {
    assert.deepEqual(await problems(this.page, this.log), []);
    await this.context.close();
  }
}

describe("first screen", () => {
  test("frame, title, tint, roles and labels", async () => {
    const s = await Session.open();
    assert.equal(await s.page.title(), "Quillory");
    const tint = await s.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--tint").trim());
    assert.equal(tint, "#3f6f5a");
    const step = await s.page.$eval(".step-label", (element) => getComputedStyle(element).color);
    assert.equal(step, "rgb(63, 111, 90)");
    assert.equal(await s.text(".endorsement"), "by Tollerby");
    assert.equal(await s.text(".app-title h1"), "Quillory");
    assert.equal(await s.text(".tagline"), manifest.tagline);
    assert.deepEqual(await s.texts(".safe-badge"), [
      "Read-only · originals never changed",
      "Local-only · your file never leaves this computer",
    ]);
    assert.deepEqual(
      await s.page.$$eval(".safe-badge", (badges) => badges.map((badge) => badge.title)),
      [
        "This app only reads your files. Originals are never changed.",
        "Your database is read here on this computer and is never uploaded — no account, no cloud, nothing about it sent anywhere.",
      ],
    );
    assert.deepEqual(await s.texts(".app-footer p"), [
      "Your FileMaker database is read here on this computer and is never uploaded — no account, no cloud, nothing about your records sent anywhere.",
      manifest.formatNotice,
    ]);
    assert.equal(await s.text(".card h2"), "Choose your FileMaker database file");
    assert.deepEqual(await s.texts("#dropzone p"), [
      "\u{1F4C1}",
      "Choose your FileMaker database file",
      "Drag one in, or click to browse.",
      manifest.inputHint,
    ]);
    const zone = await s.page.$eval("#dropzone", (element) => ({
      role: element.getAttribute("role"),
      tabindex: element.getAttribute("tabindex"),
      label: element.getAttribute("aria-label"),
      describedby: element.getAttribute("aria-describedby"),
    }));
    assert.deepEqual(zone, { role: "button", tabindex: "0", label: ZONE_LABEL, describedby: "drop-msg" });
    assert.equal(await s.page.getAttribute("#drop-msg", "role"), "status");
    assert.equal(await s.page.getAttribute("#drop-msg", "aria-live"), "polite");
    assert.equal(await s.page.isDisabled("#scan-btn"), true);
    assert.equal(await s.text("#scan-btn"), "See what's recoverable");

    const tree = await accessibility_tree(s.page);
    assert.ok(tree.some((node) => node.role === "button" && node.name === ZONE_LABEL), "drop zone in the tree");
    assert.ok(tree.some((node) => node.role === "status"), "message region in the tree");
    await s.finish();
  });

  test("the page loads exactly its seven files", async () => {
    const s = await Session.open();
    const asked = server.requests.filter((request) => request.path !== "/favicon.ico").map((request) => request.path);
    assert.deepEqual([...new Set(asked)].sort(), [
      "/",
      "/assets/app.css",
      "/assets/app.js",
      "/assets/export-names.js",
      "/assets/shell-dialog.js",
      "/assets/shell-events.js",
      "/assets/shell-invoke.js",
    ]);
    await s.finish();
  });

  test("the policy is enforced, and a violation would be seen", async () => {
    const s = await Session.open();
    const ran = await s.page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "globalThis.__inline = 1;";
      document.head.append(script);
      return globalThis.__inline;
    });
    assert.equal(ran, undefined);
    await s.page.waitForFunction(() => globalThis.__violations.length > 0);
    assert.notDeepEqual(await problems(s.page, s.log), []);
    await s.context.close();
  });

  test("without drag-and-drop events the page warns and works on", async () => {
    const shell = new ScriptedShell().on("subscribe", () => {
      throw "file drops are not available outside the desktop window";
    });
    const s = await Session.open({ shell, subscribe: false });
    await s.until(
      () =>
        s.log.console.some(
          (message) => message.type === "warning" && message.text.includes("file drops are not available outside the desktop window"),
        ),
      "the warning",
    );
    await s.choose();
    assert.equal(await s.phase(), "chosen");
    await s.finish();
  });
});

describe("choosing an input", () => {
  test("the picker: options, cancel keeps a warning, a path clears it", async () => {
    const s = await Session.open();
    await s.drop(["/home/ann/notes.txt"]);
    await s.page.waitForSelector(".drop-msg.warn");
    const warning = `“notes.txt” is a .txt file. ${OFFER}`;
    assert.equal(await s.text("#drop-msg"), warning);
    assert.equal(await s.phase(), "idle");

    s.shell.on("open", () => null);
    await s.page.click("#dropzone");
    await s.until(() => s.shell.calls_of("open").length === 1, "the picker");
    assert.equal(await s.text("#drop-msg"), warning, "a cancelled picker changes nothing");
    assert.equal(await s.phase(), "idle");

    s.shell.on("open", () => ["/two/paths.fp5"]);
    await s.page.click("#dropzone");
    await s.until(() => s.shell.calls_of("open").length === 2, "the picker");
    assert.equal(await s.phase(), "idle", "an answer that is not one path counts as cancelled");

    await s.choose();
    assert.deepEqual(s.shell.calls_of("open").at(-1), {
      directory: false,
      multiple: false,
      filters: [{ name: "Supported files", extensions: ["fp3", "FP3", "fp5", "FP5"] }],
    });
    assert.equal(await s.phase(), "chosen");
    assert.equal(await s.text(".dropzone .chosen"), INPUT);
    assert.equal(await s.text(".dropzone .hint"), "Drag in another, or click to choose a different one.");
    assert.equal(await s.text("#drop-msg"), "");
    assert.equal(await s.page.isDisabled("#scan-btn"), false);
    assert.equal(await s.focused(), "dropzone");
    await s.finish();
  });

  test("chosen and rejected drops, with their tones and focus", async () => {
    const s = await Session.open();
    await s.drop(["/home/ann/a.txt", "/home/ann/b.FP5"]);
    await s.page.waitForSelector(".drop-msg.info");
    assert.equal(await s.phase(), "chosen");
    assert.equal(await s.text(".dropzone .chosen"), "/home/ann/b.FP5");
    assert.equal(
      await s.text("#drop-msg"),
      "You dropped 2 files — this one is the .fp5 one, so that's the one being used: “b.FP5”.",
    );
    assert.equal(await s.page.getAttribute("#drop-msg p", "class"), "drop-msg info");
    assert.equal(await s.focused(), "dropzone");
    const described = (await accessibility_tree(s.page)).find((node) => node.role === "button" && node.name === ZONE_LABEL);
    assert.equal(
      described.description,
      "/home/ann/b.FP5 You dropped 2 files — this one is the .fp5 one, so that's the one being used: “b.FP5”.",
    );

    await s.drop(["/home/ann/Data"]);
    await s.page.waitForSelector(".drop-msg.warn");
    assert.equal(await s.text("#drop-msg"), `“Data” doesn't have a file type this tool recognises. ${OFFER}`);
    assert.equal(await s.phase(), "chosen");
    assert.equal(await s.text(".dropzone .chosen"), "/home/ann/b.FP5", "a rejected drop keeps the file");

    await s.drop(["/a/x.doc", "/a/y.fp7"]);
    assert.equal(await s.text("#drop-msg"), `None of those 2 files are .fp3, .FP3, .fp5 or .FP5 files. ${OFFER}`);
    await s.drop([]);
    assert.equal(await s.text("#drop-msg"), NOTHING_CAME);

    await s.drop(["/home/ann/c.fp3"]);
    await s.page.waitForFunction(() => document.querySelector(".dropzone .chosen")?.textContent === "/home/ann/c.fp3");
    assert.equal(await s.text("#drop-msg"), "", "one usable file: no note");
    await s.shot("chosen-by-drop");
    await s.finish();
  });

  test("the shell's drag events highlight the zone", async () => {
    const s = await Session.open();
    const state = () =>
      s.page.$eval("#dropzone", (zone) => [zone.classList.contains("drag-over"), zone.getAttribute("aria-dropeffect")]);
    await s.shell_drag("enter", ["/a/b.fp5"]);
    assert.deepEqual(await state(), [true, "copy"]);
    await s.shell_drag("over", ["/a/b.fp5"]);
    assert.deepEqual(await state(), [true, "copy"]);
    await s.shot("drag-over");
    await s.shell_drag("leave");
    assert.deepEqual(await state(), [false, null]);
    await s.shell_drag("over", ["/a/b.fp5"]);
    await s.drop(["/a/b.fp5"]);
    assert.deepEqual(await state(), [false, null]);
    assert.equal(await s.phase(), "chosen");
    await s.finish();
  });

  test("the zone's own drag events: nested enters, copy effect, empty drop", async () => {
    const s = await Session.open();
    const seen = await s.page.evaluate(() => {
      const zone = document.getElementById("dropzone");
      const child = zone.querySelector("strong");
      const fire = (target, type) => {
        const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
        target.dispatchEvent(event);
        return event;
      };
      const lit = () => zone.classList.contains("drag-over");
      const steps = [];
      fire(zone, "dragenter");
      fire(child, "dragenter");
      steps.push(lit());
      fire(child, "dragleave");
      steps.push(lit());
      steps.push(fire(zone, "dragover").defaultPrevented);
      fire(zone, "dragleave");
      steps.push(lit(), zone.getAttribute("aria-dropeffect"));
      return steps;
    });
    assert.deepEqual(seen, [true, true, true, false, null]);
    await s.page.evaluate(() => {
      const zone = document.getElementById("dropzone");
      zone.dispatchEvent(new DragEvent("dragenter", { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }));
      zone.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }));
    });
    await s.page.waitForSelector(".drop-msg.warn");
    assert.equal(await s.text("#drop-msg"), NOTHING_CAME);
    assert.equal(await s.page.$eval("#dropzone", (zone) => zone.classList.contains("drag-over")), false);
    await s.finish();
  });

  test("files dragged onto the window: refused outside the zone, taken only from the shell inside it", async () => {
    const s = await Session.open();
    const file = path.join(work, "dragged.fp5");
    writeFileSync(file, "not really a database");
    await s.page.evaluate(() => {
      globalThis.__seen = [];
      for (const type of ["dragover", "drop"]) {
        globalThis.addEventListener(type, (event) =>
          globalThis.__seen.push([
            type,
            document.getElementById("dropzone").contains(event.target),
            event.defaultPrevented,
            event.dataTransfer.dropEffect,
          ]),
        );
      }
    });
    await drop_files_at(s.page, 40, 40, [file]);
    const zone = await s.page.locator("#dropzone").boundingBox();
    await drop_files_at(s.page, zone.x + 30, zone.y + 30, [file]);
    await s.page.waitForFunction(() => globalThis.__seen.some(([type]) => type === "drop"));
    const seen = await s.page.evaluate(() => globalThis.__seen);
    const outside = seen.filter(([, inZone]) => !inZone);
    assert.ok(outside.length > 0);
    for (const [type, , prevented, effect] of outside) {
      assert.equal(prevented, true, `${type} outside the zone is cancelled`);
      assert.equal(effect, "none");
    }
    assert.ok(
      seen.some(([type, inZone, prevented, effect]) => type === "dragover" && inZone && prevented && effect === "copy"),
      "the zone shows the copy effect",
    );
    assert.ok(
      seen.some(([type, inZone, prevented]) => type === "drop" && inZone && prevented),
      "the drop on the zone is not left to the web view",
    );
    assert.equal(s.page.url(), server.url);
    assert.equal(await s.phase(), "idle", "files come only through the shell's events");
    assert.equal(await s.text("#drop-msg"), "");

    const synthetic = await s.page.evaluate(() => {
      const event = new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
      document.querySelector(".app-footer").dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(synthetic, true);
    await s.finish();
  });
});

describe("preview", () => {
  test("busy screen, then the preview with its four cards", async () => {
    const s = await Session.open();
    await s.choose();
    const wait = gate();
    s.shell.on("run_rescue", async () => {
      await wait.wait();
      return PEOPLE_REPLY;
    });
    await s.page.click("#scan-btn");
    await s.wait_phase("scanning");
    assert.deepEqual(s.shell.calls_of("run_rescue"), [
      { inputPath: INPUT, exportDir: null, phase: "preview", overwriteConfirmed: false },
    ]);
    assert.equal(await s.text(".step-label"), "Step 2");
    assert.equal(await s.text(".busy-card h2"), "\u00A0 Reading your file…");
    assert.equal(await s.text(".busy-card .hint"), `Looking inside ${INPUT}. Your original is only ever read — never changed.`);
    assert.equal(await s.text(".busy-card .hint strong"), INPUT);
    assert.equal(await s.page.getAttribute(".busy-card", "aria-live"), "polite");
    assert.equal(await s.page.$$eval("button, #dropzone", (elements) => elements.length), 0, "no button, no drop zone");
    const tree = await accessibility_tree(s.page);
    assert.ok(tree.some((node) => node.role === "status" && node.name === "Working"));

    await s.drop(["/home/ann/Other.fp5"]);
    await s.shell_drag("enter", ["/home/ann/Other.fp5"]);
    wait.open();
    await s.wait_phase("preview");
    assert.equal(s.shell.calls_of("run_rescue").length, 1);

    const integrity = await s.texts(".integrity-card h2");
    assert.deepEqual(integrity, [
      "✓Your original is untouched — checksum verified (SHA-256 3f2a9c1d7e5b… identical before and after the scan).",
    ]);
    assert.equal(await s.page.getAttribute(".shield", "aria-hidden"), "true");
    assert.equal(await s.text(".integrity-card #checks-toggle"), "How we checked");
    assert.equal(await s.page.$$eval(".integrity-card #checks-list li", (items) => items.length), 3);
    assert.equal(await s.text(".preview-card .step-label"), "Step 2");
    assert.equal(await s.text(".preview-card h2"), "Here's what's in your file");
    assert.equal(await s.text(".headline"), "Read “PEOPLE.FP5”: 120 records across 1 table, 3 fields.");
    assert.deepEqual(await s.texts(".tally.ok"), ["1 table", "3 fields", "120 records"]);
    assert.deepEqual(await s.texts(".preview-section h3"), ["What's inside", "PEOPLE"]);
    assert.deepEqual(await s.texts(".preview-section th"), ["Name", "City", "Phone"]);
    assert.equal(await s.page.$$eval(".preview-section tbody tr", (rows) => rows.length), 5);
    assert.deepEqual(await s.texts(".preview-section .hint"), ["Showing the first 5 of 120 records"]);
    assert.deepEqual(await s.texts(".proof-data h3, .proof-data .proof-intro"), [manifest.visualProof.title, manifest.visualProof.intro]);
    assert.equal(await s.text(".card:not(.preview-card):not(.export-card):not(.integrity-card) h2"), "What this tool can't do yet");
    assert.deepEqual(await s.texts(".export-card .highlights li"), ["PEOPLE.csv", "PEOPLE.xlsx", "PEOPLE.json", "PEOPLE.SCHEMA.txt", "recovery-report.json"]);
    assert.equal(await s.text(".export-card .step-label"), "Step 3");
    assert.equal(await s.text("#export-btn"), "Export to a folder…");
    assert.deepEqual(await s.texts('[data-action="reset"]'), ["Preview another file", "Preview another file"]);
    await s.finish();
  });

  test("a file that cannot be read shows its friendly error", async () => {
    const s = await Session.open();
    await s.choose();
    await s.preview(PROTECTED_REPLY);
    assert.equal(await s.phase(), "error");
    assert.equal(await s.page.getAttribute(".friendly-error", "role"), "alert");
    assert.deepEqual(await s.texts(".friendly-error h2, .friendly-error p"), [
      FAILURE_TITLE,
      SENTENCES.protected,
      REASSURANCE,
    ]);
    assert.equal(await s.text(".friendly-error strong"), REASSURANCE);
    assert.ok((await accessibility_tree(s.page)).some((node) => node.role === "alert"));
    await s.page.click("text=Try a different file");
    await s.wait_phase("idle");
    assert.equal(await s.page.$(".dropzone .chosen"), null);
    await s.finish();
  });

  test("a preview whose input vanished", async () => {
    const s = await Session.open();
    await s.choose("C:\\old\\gone.fp5");
    s.shell.on("run_rescue", () => {
      throw "The chosen item no longer exists: C:\\old\\gone.fp5";
    });
    await s.page.click("#scan-btn");
    await s.wait_phase("error");
    assert.deepEqual(await s.texts(".friendly-error h2, .friendly-error p"), [
      "Sorry — that file isn't there any more, and don't worry, I haven't touched your original.",
      "In plain terms: the rescue tool couldn't start (The chosen item no longer exists: C:\\old\\gone.fp5).",
      // No run, no checksum: only what is true.
      "This tool only reads your original — nothing was written to it.",
    ]);
    assert.equal(await s.text('[data-action="reset"]'), "Start over");
    await s.page.click("text=Start over");
    await s.wait_phase("idle");
    await s.finish();
  });

  for (const [index, name] of [
    [0, "the preview card's reset button"],
    [1, "the export card's reset button"],
  ]) {
    test(`${name} returns to the empty first screen`, async () => {
      const s = await Session.open();
      await s.to_preview();
      await s.page.locator('[data-action="reset"]').nth(index).click();
      await s.wait_phase("idle");
      assert.equal(await s.page.$(".dropzone .chosen"), null);
      assert.equal(await s.page.isDisabled("#scan-btn"), true);
      assert.equal(await s.text("#drop-msg"), "");
      assert.equal(await s.focused(), "dropzone");
      await s.finish();
    });
  }

  test("huge unbroken cells: the preview appears, capped, and stays whole", async () => {
    const huge = (letter) => letter.repeat(4 * 1024 * 1024);
    const reply = run_result({
      files: [
        people_entry({
          source_path: INPUT,
          tables: [people_table({ record_count: 5, sample_rows: [["A", "B", "C"].map(huge), ["D", "E"].map(huge).concat("x"), ["a", "b", "c"], ["d", "e", "f"], ["g", "h", "i"]] })],
        }),
      ],
    });
    const s = await Session.open();
    await s.to_preview(reply);
    const cells = await s.texts(".preview-section tbody td");
    assert.equal(cells.length, 15);
    assert.equal(cells[0], `${"A".repeat(300)}…`);
    assert.ok(cells.every((cell) => cell.length <= 301));
    assert.deepEqual(await layout_problems(s.page), []);
    // Still answering: the export button takes a click at once.
    s.shell.on("open", () => null);
    await s.page.click("#export-btn", { timeout: 5000 });
    await s.shot("preview-huge-cells");
    await s.finish();
  });

  test("a file that may be truncated says so on the preview itself", async () => {
    const reply = run_result({ files: [people_entry({ source_path: INPUT, integrity_notes: [...PEOPLE_NOTES, SIZE_NOTE] })] });
    const s = await Session.open();
    await s.to_preview(reply);
    assert.deepEqual(await s.texts(".preview-card .warning-note"), [SIZE_NOTE]);
    assert.equal(await s.page.isVisible(".preview-card .warning-note"), true);
    assert.deepEqual(await s.texts(".integrity-card #checks-list li"), PEOPLE_NOTES);
    await s.finish();
  });

  test("field names that look like markup are shown as text", async () => {
    const hostile = ["<img src=x onerror=alert(1)>", `"><script>globalThis.__ran = 1</script>`, "it's & <b>bold</b>"];
    const reply = run_result({
      files: [
        people_entry({
          source_path: `/home/ann/${hostile[1]}.fp5`,
          creator: hostile[0],
          tables: [people_table({ name: hostile[1], field_count: 3, columns: hostile, sample_rows: [hostile, [...hostile].reverse()] })],
          integrity_notes: hostile,
        }),
      ],
    });
    const s = await Session.open();
    await s.drop([`/home/ann/${hostile[0]}.fp5`]);
    await s.page.waitForSelector(".dropzone .chosen");
    assert.equal(await s.text(".dropzone .chosen"), `/home/ann/${hostile[0]}.fp5`);
    await s.preview(reply);
    assert.deepEqual(await s.texts(".preview-section th"), hostile);
    assert.deepEqual(await s.texts(".preview-section tbody tr:first-child td"), hostile);
    assert.equal(await s.texts(".preview-section h3").then((titles) => titles[1]), hostile[1]);
    assert.equal(await s.text(".headline"), "Read “script>.fp5”: 120 records across 1 table, 3 fields.");
    assert.equal(await s.page.$$eval("#app img, #app script, #app b", (elements) => elements.length), 0);
    assert.equal(await s.page.evaluate(() => globalThis.__ran), undefined);
    await s.shot("preview-hostile-names");
    await s.finish();
  });
});

describe("export", () => {
  test("exit code 0: the folder is shown, reveal asks the shell, the page stays", async () => {
    const s = await Session.open();
    await s.to_preview();
    const wait = gate();
    s.shell.on("open", () => FOLDER);
    s.shell.on("run_rescue", async () => {
      await wait.wait();
      return export_reply(0);
    });
    await s.page.click("#export-btn");
    await s.wait_phase("exporting");
    assert.deepEqual(s.shell.calls_of("open").at(-1), { directory: true, multiple: false });
    assert.deepEqual(s.shell.calls_of("run_rescue").at(-1), {
      inputPath: INPUT,
      exportDir: FOLDER,
      phase: "export",
      overwriteConfirmed: false,
    });
    assert.equal(await s.text(".step-label"), "Step 4 · Exporting");
    assert.equal(await s.text(".busy-card h2"), "\u00A0 Reading your file…");
    wait.open();
    await s.wait_phase("done");
    assert.equal(await s.text(".done-banner"), "✓ Exported — and your original is still untouched");
    assert.equal(await s.text(".done-card .hint"), `Your recovered data was written to:${FOLDER}`);
    assert.equal(await s.text(".done-card .hint strong"), FOLDER);

    const before = await s.app_html();
    s.shell.on("reveal_in_folder", () => null);
    await s.page.click("#reveal-btn");
    await s.until(() => s.shell.calls_of("reveal_in_folder").length === 1, "the reveal");
    assert.deepEqual(s.shell.calls_of("reveal_in_folder"), [{ path: FOLDER }]);
    s.shell.on("reveal_in_folder", () => {
      throw "That folder no longer exists.";
    });
    await s.page.click("#reveal-btn");
    await s.until(() => s.shell.calls_of("reveal_in_folder").length === 2, "the second reveal");
    assert.equal(await s.app_html(), before, "nothing on the page changes");
    await s.page.click("text=Preview another file");
    await s.wait_phase("idle");
    await s.finish();
  });

  const partial = [
    [
      "exit code 4 with several lines",
      export_reply(4, "  Saved 1 of 2 files; the other could not be saved.  \nerror: b.fp5: access denied\nmore detail"),
      {
        banner: "Partly exported — some files could not be saved",
        hints: ["Saved 1 of 2 files; the other could not be saved.", `What was saved is in:${FOLDER}`],
      },
    ],
    [
      "exit code 4 with no text",
      export_reply(4, ""),
      { banner: "✓ Exported — and your original is still untouched", hints: [`Your recovered data was written to:${FOLDER}`] },
    ],
  ];
  for (const [name, reply, expected] of partial) {
    test(name, async () => {
      const s = await Session.open();
      await s.to_preview();
      await s.export(() => reply);
      assert.equal(await s.phase(), "done");
      assert.equal(await s.text(".done-banner"), expected.banner);
      assert.deepEqual(await s.texts(".done-card .hint"), expected.hints);
      await s.finish();
    });
  }

  const failing = [
    [
      "exit code 3",
      () => export_reply(3, "error: No file could be saved. \nerror: PEOPLE.FP5: disk full\n"),
      "No file could be saved.",
    ],
    [
      "a failed command",
      () => {
        throw "Could not prepare the working folder: No space left on device (os error 28)";
      },
      "In plain terms: the export couldn't run (Could not prepare the working folder: No space left on device).",
    ],
  ];
  for (const [name, answer, message] of failing) {
    test(name, async () => {
      const s = await Session.open();
      await s.to_preview();
      await s.export(answer);
      assert.equal(await s.phase(), "error");
      assert.equal(await s.page.$eval(".friendly-error p", (element) => element.textContent), message);
      assert.equal(await s.text('[data-action="reset"]'), "Start over");
      await s.page.click("text=Start over");
      await s.wait_phase("idle");
      assert.equal(await s.page.$(".dropzone .chosen"), null, "the input is cleared with everything else");
      await s.finish();
    });
  }

  test("the done screen follows the export's own checksum, and names the files written", async () => {
    const cases = [
      ["verified", VERIFIED, "✓ Exported — and your original is still untouched", []],
      ["changed", CHANGED, "✓ Exported", [CHANGED_LINE]],
      ["skipped", SKIPPED, "✓ Exported", []],
    ];
    for (const [name, integrity, banner, warnings] of cases) {
      const s = await Session.open();
      await s.to_preview();
      await s.export(() => export_reply(0, "", { files: [SAVED_PEOPLE], integrity, reportCopy: `${FOLDER}/recovery-report.json` }));
      assert.equal(await s.phase(), "done", name);
      assert.equal(await s.text(".done-banner"), banner, name);
      assert.deepEqual(await s.texts(".done-card .warning-note"), warnings, name);
      assert.deepEqual(await s.texts(".done-card .saved-files li"), [
        "PEOPLE.csv", "PEOPLE.xlsx", "PEOPLE.json", "PEOPLE.SCHEMA.txt", "recovery-report.json",
      ]);
      await s.finish();
    }
  });

  test("a full disk: the file's reason in plain words, not our side, no tag", async () => {
    const s = await Session.open();
    await s.to_preview();
    await s.export(() => export_reply(3, `error: ${NOTHING_SAVED_LINE}\n`, { files: [entry({ source_path: INPUT, status: "failed", error: FULL_DISK })] }));
    assert.equal(await s.phase(), "error");
    assert.deepEqual(await s.texts(".friendly-error h2, .friendly-error p, .friendly-error li"), [
      NOTHING_SAVED_TITLE,
      NOTHING_SAVED_LINE,
      FULL_DISK_REASON,
      REASSURANCE,
    ]);
    assert.doesNotMatch(await s.text(".friendly-error"), /error:|on our side/);
    await s.finish();
  });

  test("while the folder question is open the page waits for the answer", async () => {
    const s = await Session.open();
    await s.to_preview();
    const answer = gate();
    s.shell.on("ask", async () => {
      await answer.wait();
      return false;
    });
    s.shell.on("open", () => FOLDER);
    s.shell.on("run_rescue", () => {
      throw GUARD_TEXT;
    });
    await s.page.click("#export-btn");
    await s.wait_phase("asking");
    assert.equal(await s.text(".asking-card h2"), "Waiting for your answer…");
    assert.equal(await s.page.$$eval(".spinner, button, #dropzone", (elements) => elements.length), 0);
    assert.doesNotMatch(await s.text(".app-main"), /Reading your file|Exporting/);
    answer.open();
    await s.wait_phase("preview");
    await s.finish();
  });

  test("a cancelled folder picker changes nothing", async () => {
    const s = await Session.open();
    await s.to_preview();
    const before = await s.app_html();
    s.shell.on("open", () => null);
    await s.page.click("#export-btn");
    await s.until(() => s.shell.calls_of("open").length === 2, "the folder picker");
    assert.equal(s.shell.calls_of("run_rescue").length, 1);
    assert.equal(await s.app_html(), before);
    await s.finish();
  });

  test("a folder with files in it: no returns to the same preview", async () => {
    const s = await Session.open();
    await s.to_preview();
    const before = await s.app_html();
    s.shell.on("ask", () => false);
    await s.export(() => {
      throw GUARD_TEXT;
    });
    assert.deepEqual(s.shell.calls_of("ask"), [
      { message: `${GUARD_TEXT}\n\nSave here anyway? Nothing already in the folder will be replaced.` },
    ]);
    assert.equal(await s.phase(), "preview");
    assert.equal(s.shell.calls_of("run_rescue").length, 2, "one preview, one refused export");
    assert.equal(await s.app_html(), before);
    await s.finish();
  });

  test("a folder with files in it: yes exports again with consent", async () => {
    const s = await Session.open();
    await s.to_preview();
    s.shell.on("ask", () => true);
    await s.export((args) => {
      if (!args.overwriteConfirmed) throw GUARD_TEXT;
      return export_reply(0);
    });
    assert.equal(await s.phase(), "done");
    assert.deepEqual(s.shell.calls_of("run_rescue").slice(1), [
      { inputPath: INPUT, exportDir: FOLDER, phase: "export", overwriteConfirmed: false },
      { inputPath: INPUT, exportDir: FOLDER, phase: "export", overwriteConfirmed: true },
    ]);
    await s.finish();
  });
});

describe("for a screen reader, and names with direction controls", () => {
  const ORDER_CHECK = readFileSync(new URL("./support/order_around_name.js", import.meta.url), "utf8");
  // Problems with the order of the text around `name` in `selector`.
  const order_around = async (s, selector, name) =>
    JSON.parse(
      await s.page.evaluate(`(async () => {
        ${ORDER_CHECK}
        return await order_around_name(${JSON.stringify({ s: selector, name })});
      })()`),
    );

  test("the chosen file describes the zone; the check toggle tells its state", async () => {
    const s = await Session.open();
    await s.choose();
    const zone = (await accessibility_tree(s.page)).find((node) => node.role === "button" && node.name === ZONE_LABEL);
    assert.equal(zone?.description, INPUT);
    await s.preview();
    const toggle = async () => (await accessibility_tree(s.page)).find((node) => node.name === "How we checked");
    assert.deepEqual(await toggle(), { role: "button", name: "How we checked", description: "", expanded: false });
    assert.equal(await s.page.isVisible("#checks-list"), false);
    await s.page.click("#checks-toggle");
    assert.equal((await toggle()).expanded, true);
    assert.deepEqual(await s.texts("#checks-list li"), PEOPLE_NOTES);
    assert.equal(await s.page.isVisible("#checks-list"), true);
    await s.page.keyboard.press("Space");
    assert.equal((await toggle()).expanded, false);
    assert.equal(await s.page.isVisible("#checks-list"), false);
    await s.finish();
  });

  test("the text around such a name keeps its order on every screen", async () => {
    const name = "\u202Egpj.fp5";
    const input = `/home/ann/Archive/${name}`;
    const folder = "/home/ann/\u202Estropxe";
    const s = await Session.open();
    await s.choose(input);
    await s.drop(["/home/ann/notes.txt", input]);
    await s.page.waitForSelector("#drop-msg .info");
    assert.deepEqual(await order_around(s, "#drop-msg .info", name), []);
    await s.drop([`/home/ann/\u202Etxt.fp5.txt`]);
    await s.page.waitForSelector("#drop-msg .warn");
    assert.deepEqual(await order_around(s, "#drop-msg .warn", "\u202Etxt.fp5.txt"), []);

    const wait = gate();
    s.shell.on("run_rescue", async () => {
      await wait.wait();
      return run_result({ files: [people_entry({ source_path: input })] });
    });
    await s.page.click("#scan-btn");
    await s.wait_phase("scanning");
    assert.deepEqual(await order_around(s, ".busy-card .hint", input), []);
    wait.open();
    await s.wait_phase("preview");
    assert.deepEqual(await order_around(s, ".headline", name), []);

    await s.export(() => export_reply(4, `Saved 3 of 4 files into ${folder}; 1 could not be saved.\nmore`), folder);
    assert.equal(await s.phase(), "done");
    assert.deepEqual(await order_around(s, ".done-card .hint", folder), []);

    await s.page.click('[data-action="reset"]');
    await s.choose(input);
    s.shell.on("run_rescue", () => {
      throw `The chosen item no longer exists: ${input}`;
    });
    await s.page.click("#scan-btn");
    await s.wait_phase("error");
    assert.deepEqual(await order_around(s, ".friendly-error p", input), []);
    await s.finish();
  });
});

describe("drops on screens without a drop zone change nothing", () => {
  const screens = [
    ["preview", async (s) => s.to_preview()],
    [
      "done",
      async (s) => {
        await s.to_preview();
        await s.export(() => export_reply(0));
      },
    ],
    [
      "error",
      async (s) => {
        await s.choose();
        await s.preview(PROTECTED_REPLY);
      },
    ],
  ];
  for (const [phase, reach] of screens) {
    test(phase, async () => {
      const s = await Session.open();
      await reach(s);
      assert.equal(await s.phase(), phase);
      const before = await s.app_html();
      const calls = s.shell.calls.length;
      await s.shell_drag("enter", ["/home/ann/New.fp5"]);
      await s.drop(["/home/ann/New.fp5"]);
      await s.drop(["/home/ann/notes.txt"]);
      await s.drop([]);
      const prevented = await s.page.evaluate(() => {
        const event = new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
        document.querySelector("main").dispatchEvent(event);
        return event.defaultPrevented;
      });
      assert.equal(prevented, true);
      assert.equal(await s.app_html(), before);
      assert.equal(s.shell.calls.length, calls);
      await s.finish();
    });
  }
});

describe("keyboard only", () => {
  async function tab_to(s, id, limit = 25) {
    for (let i = 0; i < limit; i += 1) {
      await s.page.keyboard.press("Tab");
      if ((await s.focused()) === id) return;
    }
    assert.fail(`Tab never reached ${id}`);
  }

  test("from choosing a file to the saved folder and back", async () => {
    const s = await Session.open();
    s.shell.on("open", () => INPUT);
    await s.page.keyboard.press("Tab");
    assert.equal(await s.focused(), "dropzone", "the drop zone is the first stop");
    await s.page.keyboard.press("Enter");
    await s.wait_phase("chosen");
    assert.equal(await s.focused(), "dropzone");
    await s.page.keyboard.press("Tab");
    assert.equal(await s.focused(), "scan-btn");
    s.shell.on("run_rescue", () => PEOPLE_REPLY);
    await s.page.keyboard.press("Enter");
    await s.wait_phase("preview");
    assert.match(await s.focused(), /^✓Your original is untouched/, "the new screen's heading has the focus");

    await s.page.keyboard.press("Tab");
    assert.equal(await s.focused(), "checks-toggle");
    await s.page.keyboard.press("Enter");
    assert.equal(await s.page.getAttribute("#checks-toggle", "aria-expanded"), "true");
    assert.equal(await s.page.isVisible("#checks-list"), true);

    s.shell.on("open", () => FOLDER);
    s.shell.on("run_rescue", () => export_reply(0));
    await tab_to(s, "export-btn");
    await s.page.keyboard.press("Enter");
    await s.wait_phase("done");
    s.shell.on("reveal_in_folder", () => null);
    await tab_to(s, "reveal-btn");
    await s.page.keyboard.press("Enter");
    await s.until(() => s.shell.calls_of("reveal_in_folder").length === 1, "the reveal");
    await s.page.keyboard.press("Tab");
    assert.equal(await s.focused(), "Preview another file");
    await s.page.keyboard.press("Enter");
    await s.wait_phase("idle");
    assert.equal(await s.focused(), "dropzone");

    s.shell.on("open", () => null);
    await s.page.keyboard.press("Space");
    await s.until(() => s.shell.calls_of("open").length === 3, "the space bar to open the picker");
    assert.equal(await s.phase(), "idle");
    await s.finish();
  });

  test("the error screen's only way on", async () => {
    const s = await Session.open();
    s.shell.on("open", () => INPUT);
    s.shell.on("run_rescue", () => PROTECTED_REPLY);
    await s.page.keyboard.press("Tab");
    await s.page.keyboard.press("Enter");
    await s.wait_phase("chosen");
    await s.page.keyboard.press("Tab");
    await s.page.keyboard.press("Enter");
    await s.wait_phase("error");
    await tab_to(s, "Try a different file");
    await s.page.keyboard.press("Enter");
    await s.wait_phase("idle");
    await s.finish();
  });
});

// Every screen at both window sizes, kept as pictures, with nothing sticking
// out of the window, cut off, or overlapping.
async function layout_problems(page) {
  return page.evaluate(() => {
    const found = [];
    const width = window.innerWidth;
    const height = window.innerHeight;
    if (document.documentElement.scrollWidth > width) found.push(`page wider than the window: ${document.documentElement.scrollWidth}`);
    const name = (element) => `${element.tagName.toLowerCase()}.${[...element.classList].join(".")}`;
    for (const element of document.querySelectorAll("#app *")) {
      if (element.closest(".table-wrap") && !element.classList.contains("table-wrap")) continue;
      const box = element.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;
      if (box.right > width + 0.5 || box.left < -0.5) found.push(`${name(element)} sticks out: ${box.left}–${box.right}`);
      if (element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX !== "auto" && element.clientWidth > 0) {
        found.push(`${name(element)} is cut off: ${element.scrollWidth} > ${element.clientWidth}`);
      }
    }
    const footer = document.querySelector(".app-footer").getBoundingClientRect();
    if (footer.bottom > height + 0.5) found.push("the footer is below the window");
    const main = document.querySelector(".app-main");
    if (main.clientHeight < 200) found.push(`the main column is only ${main.clientHeight}px high`);
    const title = document.querySelector(".app-title").getBoundingClientRect();
    const badges = [...document.querySelectorAll(".safe-badge")].map((badge) => badge.getBoundingClientRect());
    for (const badge of badges) {
      const apart = badge.right <= title.left || badge.left >= title.right || badge.bottom <= title.top || badge.top >= title.bottom;
      if (!apart) found.push("a badge overlaps the title");
    }
    return found;
  });
}

// Screenshots of the screen as the user scrolls its main column, one per
// window's height: name.png, then name-2.png, name-3.png, ...
async function capture(s, name) {
  assert.deepEqual(await layout_problems(s.page), [], name);
  await s.shot(name);
  const pages = await s.page.$eval(".app-main", (main) => Math.ceil((main.scrollHeight - 1) / main.clientHeight));
  for (let i = 2; i <= pages; i += 1) {
    await s.page.$eval(".app-main", (main, at) => {
      main.scrollTop = Math.min(at * main.clientHeight, main.scrollHeight - main.clientHeight);
    }, i - 1);
    await s.shot(`${name}-${i}`);
  }
  await s.page.$eval(".app-main", (main) => {
    main.scrollTop = 0;
  });
}

function sample_reply(file) {
  const program = process.env.QUILLORY_GUI ?? "";
  const samples = process.env.QUILLORY_SAMPLES_DIR ?? "";
  const input = path.join(samples, file);
  if (program === "" || !existsSync(program) || !existsSync(input)) return null;
  const report = path.join(work, `${file}.json`);
  const child = spawnSync(program, ["--rescue-run", "--input", input, "--report", report, "--export-dir", path.join(work, "e"), "--preview-rows", "5"], {
    encoding: "utf8",
  });
  return { exitCode: child.status, reportJson: readFileSync(report, "utf8"), stderr: child.stderr, stdout: "", exportDir: "", integrity: VERIFIED };
}

for (const [width, height] of [
  [960, 760],
  [720, 560],
]) {
  test(`every screen at ${width} × ${height}`, async () => {
    const s = await Session.open({ width, height });
    await capture(s, "01-idle");
    await s.drop(["/home/ann/Documents/Quarterly accounts 2003 (final).xlsx"]);
    await s.page.waitForSelector(".drop-msg.warn");
    await capture(s, "02-idle-warning");
    await s.drop(["/home/ann/notes.txt", "/home/ann/Archive/Customers 1998.fp5"]);
    await s.page.waitForSelector(".drop-msg.info");
    await capture(s, "03-chosen-note");
    await s.shell_drag("over", ["/home/ann/x.fp5"]);
    await capture(s, "04-drag-over");
    await s.shell_drag("leave");

    let wait = gate();
    s.shell.on("run_rescue", async () => {
      await wait.wait();
      return CUSTOMERS_REPLY;
    });
    await s.page.click("#scan-btn");
    await s.wait_phase("scanning");
    await capture(s, "05-scanning");
    wait.open();
    await s.wait_phase("preview");
    await capture(s, "06-preview");
    await s.page.click("#checks-toggle");
    await capture(s, "07-preview-how-we-checked");

    wait = gate();
    s.shell.on("open", () => "/home/ann/Recovered/Customers 1998");
    s.shell.on("run_rescue", async () => {
      await wait.wait();
      return export_reply(0);
    });
    await s.page.click("#export-btn");
    await s.wait_phase("exporting");
    await capture(s, "08-exporting");
    wait.open();
    await s.wait_phase("done");
    await capture(s, "09-done");

    await s.page.click("text=Preview another file");
    await s.to_preview(CUSTOMERS_REPLY);
    const customers = "/home/ann/Archive/Customers 1998.fp5";
    const out = "/home/ann/Recovered/Customers 1998";
    await s.export(() =>
      export_reply(
        4,
        "Saved 1 of 2 files in full and 1 in part. 1 could not be recovered or saved in full; the report says why for each and lists what was written. Your originals have not been touched.",
        {
          files: [
            { ...SAVED_PEOPLE, source_path: INPUT, tables: [people_table({ csv_path: `${out}/PEOPLE.csv` })], xlsx_path: `${out}/PEOPLE.xlsx`, json_path: `${out}/PEOPLE.json`, schema_path: `${out}/PEOPLE.SCHEMA.txt` },
            entry({ source_path: customers, status: "failed", error: `${out}/.Customers 1998.json.partial: No space left on device (os error 28)`, tables: [table({ name: "Customers", csv_path: `${out}/Customers 1998.csv` })] }),
          ],
          reportCopy: `${out}/recovery-report.json`,
        },
      ),
    );
    await capture(s, "10-done-partial");

    // A name so long that only some of its exports can be saved.
    await s.page.click("text=Preview another file");
    await s.to_preview(run_result({ files: [people_entry({ source_path: `/home/ann/Archive/${"n".repeat(251)}.fp5` })] }));
    assert.match((await s.texts(".warning-note")).join("\n"), /^Not all of the export files of “n+\.fp5” can be saved/m);
    await capture(s, "10b-preview-name-too-long");

    await s.page.click("text=Preview another file");
    await s.to_preview(CUSTOMERS_REPLY);
    await s.export(() =>
      export_reply(3, `error: ${NOTHING_SAVED_LINE}`, {
        files: [entry({ source_path: customers, status: "failed", error: `${out}/.Customers 1998.csv.partial: No space left on device (os error 28)` })],
      }),
    );
    await capture(s, "11-error-export");

    // Nothing saved because the file could not be read: the heading says so.
    await s.page.click("text=Start over");
    await s.to_preview(CUSTOMERS_REPLY);
    await s.export(() =>
      export_reply(3, `error: ${NOTHING_SAVED_LINE}`, {
        files: [entry({ source_path: customers, status: "failed", error: `${customers}: Permission denied (os error 13)` })],
      }),
    );
    assert.match(await s.text(".friendly-error h2"), /^Sorry — that file couldn't be read/);
    await capture(s, "11e-error-not-read");

    await s.page.click("text=Start over");
    await s.to_preview(CUSTOMERS_REPLY);
    await s.export(() =>
      export_reply(0, "", {
        files: [{ ...SAVED_PEOPLE, source_path: customers, tables: [people_table({ csv_path: `${out}/Customers 1998 (2).csv` })], xlsx_path: `${out}/Customers 1998.xlsx`, json_path: `${out}/Customers 1998.json`, schema_path: `${out}/Customers 1998.SCHEMA.txt` }],
        integrity: CHANGED,
        reportCopy: `${out}/recovery-report.json`,
      }),
    );
    await capture(s, "11b-done-changed");

    await s.page.click("text=Preview another file");
    await s.to_preview(run_result({ files: [people_entry({ source_path: INPUT, integrity_notes: [...PEOPLE_NOTES, SIZE_NOTE] })] }));
    await capture(s, "11c-preview-truncated");
    const answer = gate();
    s.shell.on("ask", async () => {
      await answer.wait();
      return false;
    });
    s.shell.on("open", () => out);
    s.shell.on("run_rescue", () => {
      throw GUARD_TEXT;
    });
    await s.page.click("#export-btn");
    await s.wait_phase("asking");
    await capture(s, "11d-asking");
    answer.open();
    await s.wait_phase("preview");
    await s.page.click("text=Preview another file");
    await s.choose("/home/ann/Archive/Payroll.fp5");
    await s.preview(PROTECTED_REPLY);
    await capture(s, "12-error-unreadable");

    await s.page.click("text=Try a different file");
    await s.choose("C:\\old\\gone.fp5");
    s.shell.on("run_rescue", () => {
      throw "The chosen item no longer exists: C:\\old\\gone.fp5";
    });
    await s.page.click("#scan-btn");
    await s.wait_phase("error");
    await capture(s, "13-error-vanished");

    const real = sample_reply("Catalogue.fp5");
    if (real) {
      await s.page.click("text=Start over");
      await s.choose(path.join(process.env.QUILLORY_SAMPLES_DIR, "Catalogue.fp5"));
      await s.preview(real);
      assert.equal(await s.phase(), "preview");
      await capture(s, "14-preview-catalogue-sample");
    }
    await s.finish();
  });
}

// Reports written by the built program from the real sample files, turned
// into preview models and screens by the page's logic.
//
// Environment: QUILLORY_GUI (the built program), QUILLORY_SAMPLES_DIR,
// QUILLORY_REQUIRE_SAMPLES ("1": a missing folder fails instead of skipping)
// and QUILLORY_DEMO_MAKER (the fixture builder's demo database writer).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

import { build_preview_model, escape_html, integrity_line, render_page, saved_file_names } from "../assets/app.js";
import { page_manifest } from "./support/manifest.mjs";
import { FAILURE_TITLE, SENTENCES } from "./support/texts.mjs";

const manifest = page_manifest();
const program = process.env.QUILLORY_GUI ?? "";
const samples = process.env.QUILLORY_SAMPLES_DIR ?? "";
const required = process.env.QUILLORY_REQUIRE_SAMPLES === "1";

const work = mkdtempSync(path.join(tmpdir(), "quillory-page-samples-"));
after(() => rmSync(work, { recursive: true, force: true }));

function sha256(file) {
  return createHash("sha256").update(readFileSync(file)).digest("hex");
}

// Runs the program as the window's run command would and builds the reply:
// the report read back, the run's texts and the integrity record.
let runs = 0;
function run(input, { preview = true } = {}) {
  const dir = path.join(work, String(++runs));
  const report = path.join(dir, "recovery-report.json");
  const args = ["--rescue-run", "--input", input, "--report", report, "--export-dir", path.join(dir, "exports")];
  if (preview) args.push("--preview-rows", "5");
  const isFile = existsSync(input) && statSync(input).isFile();
  const before = isFile ? sha256(input) : "";
  const child = spawnSync(program, args, { encoding: "utf8" });
  assert.equal(child.error, undefined, `could not start ${program}`);
  const afterDigest = isFile ? sha256(input) : "";
  return reply(
    child,
    report,
    isFile
      ? { algorithm: "SHA-256", before, after: afterDigest, verified: before === afterDigest }
      : {
          algorithm: "SHA-256",
          before: "",
          after: "",
          verified: false,
          skipped: "Input is a folder — per-file checks are done by the tool itself.",
        },
  );
}

// The window's reply to a finished run.
function reply(child, report, integrity) {
  return {
    exitCode: child.status,
    reportJson: existsSync(report) ? readFileSync(report, "utf8") : "",
    stderr: child.stderr,
    stdout: child.stdout,
    exportDir: "",
    integrity,
  };
}

function program_missing(t) {
  if (program !== "" && existsSync(program)) return false;
  t.skip("QUILLORY_GUI does not name the built program");
  return true;
}

function samples_missing(t) {
  if (program_missing(t)) return true;
  if (samples !== "" && existsSync(samples)) return false;
  if (required) assert.fail(`samples folder missing: ${samples}`);
  t.skip(`samples folder missing: ${samples}`);
  return true;
}

const preview_names = (stem) => [`${stem}.csv`, `${stem}.xlsx`, `${stem}.json`, `${stem}.SCHEMA.txt`];

describe("previews of the samples", () => {
  const read = [
    {
      file: "government.FP3",
      headline: "Read “government.FP3”: 2 records across 1 table, 11 fields.",
      counts: [1, 11, 2],
      creator: "Pro 3.0",
      note: "All 2 records.",
      first: ["1", "USA", "200,000,000", "Bill Clinton"],
      stem: "government",
    },
    {
      file: "calendars.fp3",
      headline: "Read “calendars.fp3”: 116 records across 1 table, 9 fields.",
      counts: [1, 9, 116],
      creator: "Pro 3.0",
      note: "Showing the first 5 of 116 records",
      first: ["Asta V.", "Lynch, M.D.", "Mr. Roy B. Lynch", "6 Cambridge Drive"],
      stem: "calendars",
    },
    {
      file: "calendars-unshuffled.fp3",
      headline: "Read “calendars-unshuffled.fp3”: 116 records across 1 table, 9 fields.",
      counts: [1, 9, 116],
      creator: "Pro 3.0",
      note: "Showing the first 5 of 116 records",
      first: ["Asta V.", "Lynch, M.D.", "Mr. Roy B. Lynch", "6 Cambridge Drive"],
      stem: "calendars-unshuffled",
    },
    {
      file: "Catalogue.fp5",
      headline: "Read “Catalogue.fp5”: 6586 records across 1 table, 8 fields.",
      counts: [1, 8, 6586],
      creator: "Pro 5.0",
      note: "Showing the first 5 of 6586 records",
      first: ["", "Afrosyrphus varipes", "Kenya", "Aphididae"],
      stem: "Catalogue",
    },
  ];
  for (const c of read) {
    test(c.file, (t) => {
      if (samples_missing(t)) return;
      const reply = run(path.join(samples, c.file));
      assert.equal(reply.exitCode, 0, reply.stderr);
      const model = build_preview_model(manifest, reply);
      assert.equal(model.ok, true);
      assert.equal(model.headline, c.headline);
      assert.deepEqual(
        model.tallies.map((tally) => tally.value),
        c.counts,
      );
      assert.deepEqual(model.sections[0].items, [
        "Recognised as: fp3/fp5 (FileMaker Pro 3-6 family)",
        `Saved by: ${c.creator}`,
        `${c.counts[0]} table, ${c.counts[1]} fields, ${c.counts[2]} records read`,
      ]);
      const table = model.sections[1];
      assert.equal(table.kind, "table");
      assert.equal(table.title, `Table (${c.creator})`);
      assert.equal(table.columns.length, c.counts[1]);
      assert.equal(table.rows.length, Math.min(5, c.counts[2]));
      assert.deepEqual(table.rows[0].slice(0, 4), c.first);
      assert.equal(table.note, c.note);
      assert.deepEqual(model.exportPreview, [...preview_names(c.stem), "recovery-report.json"]);
      assert.equal(model.integrity[0], integrity_line(reply));
      assert.match(model.integrity[0], /^Your original is untouched — checksum verified \(SHA-256 [0-9a-f]{12}… /);
      for (const limitation of manifest.limitations) assert.ok(model.limitations.includes(limitation));
      const page = render_page(manifest, { phase: "preview", preview: model });
      // The file's name is set apart from the sentence for bidirectional display.
      assert.equal(page.match(/<p class="headline">(.*?)<\/p>/)?.[1].replaceAll(/<\/?bdi>/g, ""), c.headline);
    });
  }

  const unread = [
    { file: "CAKUNITS-unshuffled.FP5", why: SENTENCES.protected },
    { file: "data.fp7", why: SENTENCES.newer },
    { file: "Untitled.fmp12", why: SENTENCES.newer },
  ];
  for (const c of unread) {
    test(c.file, (t) => {
      if (samples_missing(t)) return;
      const reply = run(path.join(samples, c.file));
      const model = build_preview_model(manifest, reply);
      assert.equal(model.ok, false);
      assert.equal(model.friendlyError.why, c.why);
      assert.equal(model.friendlyError.title, FAILURE_TITLE);
      assert.equal(model.integrity[0], integrity_line(reply));
      assert.ok(model.integrity.includes("Your original file was opened read-only and left exactly as it was."));
      assert.ok(render_page(manifest, { phase: "error", preview: model }).includes(`<p>${escape_html(c.why)}</p>`));
    });
  }

  test("the whole samples folder", (t) => {
    if (samples_missing(t)) return;
    const reply = run(samples);
    const model = build_preview_model(manifest, reply);
    assert.equal(model.ok, true);
    assert.equal(
      model.headline,
      "Read 4 files: 6820 records across 4 tables, 37 fields. 3 file(s) could not be read — details below.",
    );
    assert.deepEqual(
      model.tallies.map((tally) => [tally.label, tally.value]),
      [["tables", 4], ["fields", 37], ["records", 6820]],
    );
    // A folder has no single digest: the first note heads the card.
    assert.equal(integrity_line(reply), null);
    assert.equal(model.integrity[0], "Genuine FileMaker container detected: fp3/fp5 (FileMaker Pro 3-6 family) family.");
    assert.equal(model.sections.length, 5);
  });

  test("an export names the files it wrote", (t) => {
    if (samples_missing(t)) return;
    const reply = run(path.join(samples, "government.FP3"), { preview: false });
    assert.equal(reply.exitCode, 0, reply.stderr);
    const model = build_preview_model(manifest, reply);
    assert.equal(model.ok, true);
    assert.deepEqual(model.exportPreview, preview_names("government"));
    assert.equal(model.artefactPaths.length, 4);
    for (const file of model.artefactPaths) assert.ok(existsSync(file), file);
  });
});

describe("previews of files made here", () => {
  const cases = [
    { name: "too short", bytes: Buffer.from("FMP"), file: "short.fp5", why: SENTENCES.short },
    { name: "no signature", bytes: Buffer.alloc(8192), file: "zeros.fp5", why: SENTENCES.foreign },
    { name: "missing input", bytes: null, file: "gone.fp5", why: SENTENCES.other },
  ];
  for (const c of cases) {
    test(c.name, (t) => {
      if (program_missing(t)) return;
      const input = path.join(work, c.file);
      if (c.bytes) writeFileSync(input, c.bytes);
      const reply = run(input);
      const model = build_preview_model(manifest, reply);
      assert.equal(model.ok, false);
      assert.equal(model.friendlyError.why, c.why);
    });
  }
});

describe("the names a preview promises are the names an export writes", () => {
  const maker = process.env.QUILLORY_DEMO_MAKER ?? "";

  // A path of raw bytes as the page holds it: UTF-8 as it is, each byte of
  // an invalid sequence as the lone surrogate U+DC00 + byte.
  function page_text(bytes) {
    let text = "";
    for (let at = 0; at < bytes.length; ) {
      const width = utf8_width(bytes, at);
      if (width === 0) {
        text += String.fromCharCode(0xdc00 + bytes[at]);
        at += 1;
      } else {
        text += bytes.subarray(at, at + width).toString("utf8");
        at += width;
      }
    }
    return text;
  }
  function utf8_width(bytes, at) {
    const decoder = new TextDecoder("utf-8", { fatal: true });
    for (const width of [1, 2, 3, 4]) {
      if (at + width > bytes.length) return 0;
      try {
        decoder.decode(bytes.subarray(at, at + width));
        return width;
      } catch {
        // a longer sequence, or none
      }
    }
    return 0;
  }

  // Runs the program with an input given as bytes, through the shell, as
  // Node hands a child only UTF-8 arguments.
  let runs = 0;
  function run_bytes(input, { exportDir = null } = {}) {
    const dir = path.join(work, `names-${++runs}`);
    mkdirSync(dir);
    const report = path.join(dir, "recovery-report.json");
    const args = ["--report", report, "--export-dir", exportDir ?? path.join(dir, "exports")];
    if (exportDir === null) args.push("--preview-rows", "5");
    const octal = [...input].map((byte) => `\\0${byte.toString(8).padStart(3, "0")}`).join("");
    const child = spawnSync(
      "/bin/sh",
      ["-c", 'input=$(printf %b "$1"); shift; exec "$0" --rescue-run --input "$input" "$@"', program, octal, ...args],
      { encoding: "utf8" },
    );
    assert.equal(child.error, undefined, `could not start ${program}`);
    return reply(child, report, null);
  }

  // The names in a folder, shown as the page shows a name.
  function names_in(folder) {
    const decoder = new TextDecoder();
    return readdirSync(Buffer.from(folder), { encoding: "buffer" }).map((name) => decoder.decode(name));
  }

  // Previews the input, exports it into an empty folder and holds the
  // prediction against the files written there, the report's copy aside
  // (the window keeps it; the run alone does not write it).
  function check(input) {
    const preview = run_bytes(input);
    const model = build_preview_model(manifest, preview, page_text(input));
    const predicted = model.exportNames ?? [];
    const out = path.join(work, `out-${runs}`);
    mkdirSync(out);
    const exported = run_bytes(input, { exportDir: out });
    const written = names_in(out);
    const [copy] = predicted.slice(-1);
    const exports = predicted.slice(0, -1);
    assert.deepEqual([...written].sort(), [...exports].sort(), preview.stderr + exported.stderr);
    // In the order the run saved them, as the done screen lists them.
    assert.deepEqual(saved_file_names(JSON.parse(exported.reportJson || "{}"), null), exports);
    if (predicted.length > 0) {
      assert.match(copy, /^recovery-report( \(\d+\))?\.json$/);
      assert.ok(!written.includes(copy), `${copy} is taken by an export`);
    }
    return predicted;
  }

  const demo = () => {
    const file = path.join(work, "demo.fp5");
    if (!existsSync(file)) {
      const made = spawnSync(maker, [file]);
      assert.equal(made.status, 0, `could not make the demo database with ${maker}`);
    }
    return file;
  };
  const place = (folder, name) => {
    const target = Buffer.concat([Buffer.from(`${folder}/`), Buffer.from(name, "latin1")]);
    copyFileSync(demo(), target);
    return target;
  };
  function maker_missing(t) {
    if (program_missing(t)) return true;
    if (maker !== "" && existsSync(maker)) return false;
    t.skip("QUILLORY_DEMO_MAKER does not name the fixture builder");
    return true;
  }

  // Each name as bytes (latin1 here means one byte per character).
  const single = [
    ["a Latin-1 name", "Caf\xE9 M\xFCller.fp5", ["recovered.csv", "recovered.xlsx", "recovered.json", "recovered.SCHEMA.txt"]],
    ["a MacRoman name", "Kontakte Br\x9A.FP5", ["recovered.csv", "recovered.xlsx", "recovered.json", "recovered.SCHEMA.txt"]],
    ["a UTF-8 name", "Caf\xC3\xA9.fp5", ["Café.csv", "Café.xlsx", "Café.json", "Café.SCHEMA.txt"]],
    ["a name with points", "v1.2.final.fp3", ["v1.2.final.csv", "v1.2.final.xlsx", "v1.2.final.json", "v1.2.final.SCHEMA.txt"]],
    ["a name that takes the report's", "recovery-report.fp5", ["recovery-report.csv", "recovery-report.xlsx", "recovery-report.json", "recovery-report.SCHEMA.txt"]],
    ["a name with a backslash", "Kunden\\2019.fp3", ["Kunden\\2019.csv", "Kunden\\2019.xlsx", "Kunden\\2019.json", "Kunden\\2019.SCHEMA.txt"]],
    // A name of 255 bytes: the exports whose names would be longer are not saved.
    ["a name too long for the schema listing", `${"n".repeat(246)}.fp5`, preview_names("n".repeat(246)).slice(0, 3)],
    ["a name too long for all but the CSV", `${"n".repeat(251)}.fp5`, [`${"n".repeat(251)}.csv`]],
  ];
  for (const [name, file, expected] of single) {
    test(name, (t) => {
      if (maker_missing(t)) return;
      const folder = path.join(work, `single-${name.replaceAll(" ", "-")}`);
      mkdirSync(folder);
      const predicted = check(place(folder, file));
      assert.deepEqual(predicted.slice(0, -1), expected);
    });
  }

  test("a folder of several files", (t) => {
    if (maker_missing(t)) return;
    const folder = path.join(work, "Archiv 1999.fp5");
    mkdirSync(folder);
    for (const name of ["a.fp3", "a.FP5", "a (2).fp5", "Caf\xE9.fp5", "M\xFCller.fp5", "recovery-report.fp5", "x.v2.fp3"]) {
      place(folder, name);
    }
    for (let i = 1; i <= 5; i++) place(folder, `Tabelle-0${i}.fp5`);
    writeFileSync(path.join(folder, "broken.fp5"), "FMP");
    writeFileSync(path.join(folder, "notes.txt"), "not a database");
    const predicted = check(Buffer.from(folder));
    assert.equal(predicted.length, 12 * 4 + 1);
    assert.equal(predicted.at(-1), "recovery-report (2).json");
  });

  test("a folder of two long names that meet", (t) => {
    if (maker_missing(t)) return;
    const folder = path.join(work, "long names");
    mkdirSync(folder);
    for (const name of [`${"n".repeat(251)}.fp3`, `${"n".repeat(251)}.fp5`, "short.fp5"]) place(folder, name);
    const predicted = check(Buffer.from(folder));
    assert.deepEqual(predicted, [`${"n".repeat(251)}.csv`, ...preview_names("short"), "recovery-report.json"]);
  });

  test("each sample and the samples folder", (t) => {
    if (samples_missing(t)) return;
    for (const name of readdirSync(samples).filter((file) => file !== "README.md")) {
      check(Buffer.from(path.join(samples, name)));
    }
    assert.equal(check(Buffer.from(samples)).length, 4 * 4 + 1);
  });
});

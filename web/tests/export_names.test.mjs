// The names a preview predicts for an export, by the run's own naming:
// stems of names that are not text, each source of a folder, taken names
// and the report's copy.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { build_preview_model, render_preview } from "../assets/app.js";
import { export_plan, export_stem, free_name, shown_export_items } from "../assets/export-names.js";
import { page_manifest } from "./support/manifest.mjs";
import { entry, people_entry, people_table, report, run_result, table } from "./support/reports.mjs";

const exports_of = (stem) => [`${stem}.csv`, `${stem}.xlsx`, `${stem}.json`, `${stem}.SCHEMA.txt`];
// The exports of a stem whose names were taken: each takes the first free
// number before its last point.
const numbered = (stem, n) => [`${stem} (${n}).csv`, `${stem} (${n}).xlsx`, `${stem} (${n}).json`, `${stem}.SCHEMA (${n}).txt`];
// A report of the page's input shows it with U+FFFD for each byte that is not text.
const names = (files, inputPath = null) =>
  export_plan({ ...report(files), ...(inputPath ? { input: inputPath.toWellFormed() } : {}) }, inputPath).files.map(
    (file) => file.name,
  );
const source = (name, fields = {}) => people_entry({ source_path: `/data/Archiv 1999.fp5/${name}`, ...fields });

describe("export_stem", () => {
  // [name as the page holds it, lossless (the page's own path) or as a report shows it, stem]
  const cases = [
    ["PEOPLE.FP5", false, "PEOPLE"],
    ["people.fp3", false, "people"],
    ["Café Müller.fp5", false, "Café Müller"],
    ["Кадры 1998.fp5", false, "Кадры 1998"],
    // Latin-1 bytes E9 and FC: lone surrogates in the page's path, U+FFFD in a report.
    ["Caf\uDCE9 M\uDCFCller.fp5", true, "recovered"],
    ["Caf\uFFFD M\uFFFDller.fp5", false, "recovered"],
    // MacRoman 9A (o-umlaut) and 8E (e-acute).
    ["Kontakte Br\uDC9A.fp5", true, "recovered"],
    ["R\uFFFDsum\uFFFD.FP5", false, "recovered"],
    // A U+FFFD that is really in the name, known only from the page's own path.
    ["Caf\uFFFD.fp5", true, "Caf\uFFFD"],
    // Bytes that are not text only after the last point leave the stem as it is.
    ["notes.fp\uDCE9", true, "notes"],
    ["archive.2001.fp3", false, "archive.2001"],
    ["v1.2.final.FP5", false, "v1.2.final"],
    [".fp5", false, ".fp5"],
    ["notes.", false, "notes"],
    ["NOEXT", false, "NOEXT"],
    ["", false, "recovered"],
    ["..", false, "recovered"],
  ];
  for (const [name, lossless, expected] of cases) {
    test(`${JSON.stringify(name)}${lossless ? " (lossless)" : ""}`, () =>
      assert.equal(export_stem(name, { lossless }), expected));
  }
});

describe("free_name", () => {
  const cases = [
    ["data.csv", [], "data.csv"],
    ["data.csv", ["data.csv"], "data (2).csv"],
    ["data.csv", ["data.csv", "data (2).csv"], "data (3).csv"],
    ["data.SCHEMA.txt", ["data.SCHEMA.txt"], "data.SCHEMA (2).txt"],
    ["data.table2.csv", ["data.table2.csv"], "data.table2 (2).csv"],
    ["notes", ["notes"], "notes (2)"],
    ["DATA.csv", ["data.csv"], "DATA.csv"],
  ];
  for (const [target, taken, expected] of cases) {
    test(`${target} beside ${JSON.stringify(taken)}`, () => assert.equal(free_name(target, new Set(taken)), expected));
  }

  test("every number taken replaces the target", () => {
    const taken = new Set(["x.csv"]);
    for (let n = 2; n <= 9999; n++) taken.add(`x (${n}).csv`);
    assert.equal(free_name("x.csv", taken), "x.csv");
  });
});

describe("export_plan", () => {
  const cases = [
    ["one file", [people_entry()], null, [...exports_of("PEOPLE"), "recovery-report.json"]],
    [
      "a Latin-1 name, from the page's own path",
      [people_entry({ source_path: "/home/ann/Caf\uFFFD M\uFFFDller.fp5" })],
      "/home/ann/Caf\uDCE9 M\uDCFCller.fp5",
      [...exports_of("recovered"), "recovery-report.json"],
    ],
    [
      "a name that holds U+FFFD itself keeps it",
      [people_entry({ source_path: "/home/ann/Caf\uFFFD.fp5" })],
      "/home/ann/Caf\uFFFD.fp5",
      [...exports_of("Caf\uFFFD"), "recovery-report.json"],
    ],
    [
      "each source of a folder by its own stem",
      [source("Tabelle-01.fp5"), source("Tabelle-02.fp5"), source("Tabelle-03.fp5")],
      "/data/Archiv 1999.fp5",
      [...exports_of("Tabelle-01"), ...exports_of("Tabelle-02"), ...exports_of("Tabelle-03"), "recovery-report.json"],
    ],
    [
      "one stem twice, whatever the extension's case",
      [source("a.fp3"), source("a.FP5")],
      null,
      [...exports_of("a"), ...numbered("a", 2), "recovery-report.json"],
    ],
    [
      "names taken by an earlier source move further on",
      [source("a (2).fp5"), source("a.fp3"), source("a.fp5")],
      null,
      [...exports_of("a (2)"), ...exports_of("a"), ...numbered("a", 3).slice(0, 3), "a.SCHEMA (2).txt", "recovery-report.json"],
    ],
    [
      "two names that are not text in one folder",
      [source("Caf\uFFFD.fp5"), source("M\uFFFDller.fp5")],
      null,
      [...exports_of("recovered"), ...numbered("recovered", 2), "recovery-report.json"],
    ],
    [
      "a source whose exports take the report's name",
      [source("recovery-report.fp5")],
      null,
      [...exports_of("recovery-report"), "recovery-report (2).json"],
    ],
    [
      "a table's csv name taken by another source",
      [
        source("x.fp5", { tables: [people_table(), people_table()] }),
        source("x.table1.fp5"),
      ],
      null,
      [
        "x.table1.csv", "x.table2.csv", "x.xlsx", "x.json", "x.SCHEMA.txt",
        "x.table1 (2).csv", "x.table1.xlsx", "x.table1.json", "x.table1.SCHEMA.txt",
        "recovery-report.json",
      ],
    ],
    [
      "sources not read write nothing",
      [entry({ status: "failed" }), source("b.fp5"), entry({ status: "protected" })],
      null,
      [...exports_of("b"), "recovery-report.json"],
    ],
    ["nothing read, nothing written", [entry({ status: "unsupported" })], null, []],
    [
      "no workbook for tables without fields or records",
      [source("empty.fp5", { tables: [table()] })],
      null,
      ["empty.csv", "empty.json", "empty.SCHEMA.txt", "recovery-report.json"],
    ],
    [
      "no workbook for a table wider than a worksheet",
      [source("wide.fp5", { tables: [table({ field_count: 16385 })] })],
      null,
      ["wide.csv", "wide.json", "wide.SCHEMA.txt", "recovery-report.json"],
    ],
    [
      "no workbook for a table longer than a worksheet",
      [source("long.fp5", { tables: [table({ field_count: 1, record_count: 1048576 })] })],
      null,
      ["long.csv", "long.json", "long.SCHEMA.txt", "recovery-report.json"],
    ],
    [
      "a table that just fits a worksheet",
      [source("full.fp5", { tables: [table({ field_count: 16384, record_count: 1048575 })] })],
      null,
      [...exports_of("full"), "recovery-report.json"],
    ],
  ];
  for (const [name, files, inputPath, expected] of cases) {
    test(name, () => assert.deepEqual(names(files, inputPath), expected));
  }

  test("the page's own path counts only for the input itself", () => {
    // A folder's sources are known only as the report shows them.
    const files = [people_entry({ source_path: "/in/Caf\uFFFD.fp5" })];
    assert.deepEqual(export_plan({ input: "/in", files }, "/in").files.map((file) => file.name)[0], "recovered.csv");
  });
});

describe("shown_export_items", () => {
  const files = (count) =>
    export_plan(
      report(Array.from({ length: count }, (_, i) => source(`Tabelle-${String(i + 1).padStart(2, "0")}.fp5`))),
    ).files;

  test("three sources are listed name by name, kind by kind", () =>
    assert.deepEqual(shown_export_items(files(3)), [
      "Tabelle-01.csv", "Tabelle-02.csv", "Tabelle-03.csv",
      "Tabelle-01.xlsx", "Tabelle-02.xlsx", "Tabelle-03.xlsx",
      "Tabelle-01.json", "Tabelle-02.json", "Tabelle-03.json",
      "Tabelle-01.SCHEMA.txt", "Tabelle-02.SCHEMA.txt", "Tabelle-03.SCHEMA.txt",
      "recovery-report.json",
    ]));

  test("forty sources are each kind's first and last name", () =>
    assert.deepEqual(shown_export_items(files(40)), [
      { first: "Tabelle-01.csv", last: "Tabelle-40.csv", count: 40 },
      { first: "Tabelle-01.xlsx", last: "Tabelle-40.xlsx", count: 40 },
      { first: "Tabelle-01.json", last: "Tabelle-40.json", count: 40 },
      { first: "Tabelle-01.SCHEMA.txt", last: "Tabelle-40.SCHEMA.txt", count: 40 },
      "recovery-report.json",
    ]));
});

describe("the preview's list of names", () => {
  const manifest = page_manifest();
  const preview = (files, inputPath = null) => {
    const model = build_preview_model(manifest, run_result({ files }), inputPath);
    return render_preview(manifest, { phase: "preview", preview: model });
  };
  const list = (html) => html.match(/<p class="hint">([^<]*)<\/p><ul class="highlights export-files">(.*?)<\/ul>/).slice(1);

  test("one file: this file, each name set apart", () =>
    assert.deepEqual(list(preview([people_entry()])), [
      "Exporting this file will write:",
      "<li><bdi>PEOPLE.csv</bdi></li><li><bdi>PEOPLE.xlsx</bdi></li><li><bdi>PEOPLE.json</bdi></li>" +
        "<li><bdi>PEOPLE.SCHEMA.txt</bdi></li><li><bdi>recovery-report.json</bdi></li>",
    ]));

  test("a Latin-1 name shows the run's stem", () => {
    const html = preview([people_entry({ source_path: "/in/Caf\uFFFD.fp5" })], "/in/Caf\uDCE9.fp5");
    assert.ok(list(html)[1].startsWith("<li><bdi>recovered.csv</bdi></li>"));
  });

  test("a long run of one kind: first and last, escaped, and how many", () => {
    const files = Array.from({ length: 5 }, (_, i) => source(`<b>&${i}.fp5`));
    const [hint, items] = list(preview(files));
    assert.equal(hint, "Exporting these 5 files will write:");
    assert.ok(items.startsWith("<li><bdi>&lt;b&gt;&amp;0.csv</bdi> … <bdi>&lt;b&gt;&amp;4.csv</bdi> (5 files)</li>"), items);
  });
});

// The page's decision logic, state transitions and rendered text, without a
// browser.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  adapt_report,
  base_name,
  build_preview_model,
  choose_dropped,
  drop_rejected,
  escape_html,
  export_failed,
  export_replied,
  friendly_reason,
  gallery_request,
  initial_state,
  input_chosen,
  integrity_line,
  join_with_or,
  name_extension,
  export_failure_reason,
  export_failure_reasons,
  original_said,
  size_words,
  integrity_check,
  is_folder_refusal,
  overwrite_asked,
  overwrite_declined,
  overwrite_question,
  picked_path,
  picker_options,
  preview_failed,
  render_busy,
  render_choose,
  render_done,
  render_error,
  render_header,
  render_page,
  render_preview,
  render_proof,
  render_screen,
  saved_file_names,
  sentence_html,
  shown_cell,
} from "../assets/app.js";
import { page_manifest } from "./support/manifest.mjs";
import { FAILURE_TITLE, REASSURANCE, SENTENCES } from "./support/texts.mjs";
import {
  DIGEST,
  OTHER_DIGEST,
  PEOPLE_NOTES,
  PEOPLE_ROWS,
  PREVIEW_LIMITATION,
  SKIPPED,
  VERIFIED,
  entry,
  people_entry,
  people_table,
  run_result,
  table,
} from "./support/reports.mjs";

const manifest = page_manifest();
const NOTHING_SAVED_TITLE = "Sorry — nothing could be saved there, and don't worry, I haven't touched your original.";
const ON_OUR_SIDE = "Sorry — something went wrong on our side, and don't worry, I haven't touched your original.";
const CHANGED_DURING_EXPORT =
  "Heads-up: the file's checksum changed during the export (before 3f2a9c1d7e5b…, after 0badc0ffee11…). Please tell us — this should never happen.";
const SIZE_NOTE =
  "The file's size does not match the block count its own index declares — it may be truncated or re-packed. What was readable is counted above; treat missing records as possible, not as proof they never existed.";

const SECOND_SENTENCE = "Quillory reads .fp3, .FP3, .fp5 or .FP5 files — drop one of those and it'll open straight away.";

const adapt = (files, run = {}) => adapt_report({ files }, run_result({ files, ...run }));
const model_of = (files, run = {}) => build_preview_model(manifest, run_result({ files, ...run }));

describe("escaping", () => {
  const cases = [
    ["the four characters", `a&b<c>d"e`, "a&amp;b&lt;c&gt;d&quot;e"],
    ["apostrophe kept", "it's", "it's"],
    ["already escaped text escapes again", "&amp;", "&amp;amp;"],
    ["hostile field", "<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"],
    ["attribute breaker", `"><script>alert(1)</script>`, "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"],
    ["none", null, ""],
    ["number", 120, "120"],
    // A name that is not UTF-8 on disk holds lone surrogates; shown as U+FFFD.
    ["byte of a path", "Adressen f\udcfcr.fp5", "Adressen f\ufffdr.fp5"],
    ["pair kept", "a\ud83d\ude00 \udc80\ud800", "a\ud83d\ude00 \ufffd\ufffd"],
  ];
  for (const [name, input, expected] of cases) {
    test(name, () => assert.equal(escape_html(input), expected));
  }
});

describe("names and paths", () => {
  const extensions = [
    ["C:\\Data\\PEOPLE.FP5", "fp5"],
    ["/home/ann/people.fp3", "fp3"],
    [".fp5", ""],
    ["notes", ""],
    ["C:\\Data", ""],
    ["C:\\Data\\", ""],
    ["archive.tar.GZ", "gz"],
    ["dir.d/notes", ""],
    ["trailing.", ""],
  ];
  for (const [name, expected] of extensions) {
    test(`extension of ${JSON.stringify(name)}`, () => assert.equal(name_extension(name), expected));
  }
  const bases = [
    ["/old/PEOPLE.FP5", "PEOPLE.FP5"],
    ["/mixed\\dirs/x.fp5", "x.fp5"],
    // Only a slash separates: a backslash is a character of the name.
    ["/data/Kunden\\2019.fp3", "Kunden\\2019.fp3"],
    ["C:\\old\\PEOPLE.FP5", "C:\\old\\PEOPLE.FP5"],
    ["plain", "plain"],
    ["ends/", ""],
  ];
  for (const [path, expected] of bases) {
    test(`base name of ${JSON.stringify(path)}`, () => assert.equal(base_name(path), expected));
  }
  const lists = [
    [[], ""],
    [[".fp5"], ".fp5"],
    [[".fp3", ".fp5"], ".fp3 or .fp5"],
    [[".fp3", ".FP3", ".fp5", ".FP5"], ".fp3, .FP3, .fp5 or .FP5"],
  ];
  for (const [items, expected] of lists) {
    test(`list of ${items.length}`, () => assert.equal(join_with_or(items), expected));
  }
});

describe("friendly_reason", () => {
  const cases = [
    ["protected status", { status: "protected" }, "", SENTENCES.protected],
    ["protected wins over a signature error", { status: "protected", error: "no FileMaker signature" }, "", SENTENCES.protected],
    ["password-protected in the error", { status: "failed", error: "File is Password-Protected" }, "", SENTENCES.protected],
    ["password-protected in the extra text", null, "error: password-protected", SENTENCES.protected],
    ["unsupported status", { status: "unsupported" }, "", SENTENCES.newer],
    ["FileMaker 7+ fragment", { status: "failed", error: "a genuine FileMaker 7+ file" }, "", SENTENCES.newer],
    ["fmp12 fragment", null, "Untitled.FMP12 was skipped", SENTENCES.newer],
    ["too short", { status: "failed", error: "bad.fp5 is too short to be a FileMaker database" }, "", SENTENCES.short],
    ["signature", { status: "failed", error: "zero.fp5 does not carry the FileMaker signature" }, "", SENTENCES.foreign],
    ["not a filemaker", null, "x.doc is not a FileMaker file", SENTENCES.foreign],
    ["anything else", { status: "failed", error: "the block chain is broken" }, "", SENTENCES.other],
    ["no entry, no text", null, "", SENTENCES.other],
    ["error and extra are joined by a space", { error: "too" }, "short", SENTENCES.short],
  ];
  for (const [name, found, extra, expected] of cases) {
    test(name, () => assert.equal(friendly_reason(found, extra), expected));
  }
});

describe("integrity_line", () => {
  const cases = [
    ["verified", VERIFIED, "Your original is untouched — checksum verified (SHA-256 3f2a9c1d7e5b… identical before and after the scan)."],
    [
      "changed",
      { algorithm: "SHA-256", before: DIGEST, after: OTHER_DIGEST, verified: false },
      "Heads-up: the file's checksum changed during the scan (before 3f2a9c1d7e5b…, after 0badc0ffee11…). Please tell us — this should never happen.",
    ],
    [
      "second digest failed",
      { algorithm: "SHA-256", before: DIGEST, after: "", verified: false },
      "Heads-up: the file's checksum changed during the scan (before 3f2a9c1d7e5b…, after …). Please tell us — this should never happen.",
    ],
    [
      "short digests",
      { algorithm: "SHA-256", before: "abc", after: "abd", verified: false },
      "Heads-up: the file's checksum changed during the scan (before abc…, after abd…). Please tell us — this should never happen.",
    ],
    ["skipped", SKIPPED, null],
    ["empty skipped still compares", { ...VERIFIED, skipped: "" }, integrity_line({ integrity: VERIFIED })],
    ["absent", undefined, null],
    ["null", null, null],
  ];
  for (const [name, integrity, expected] of cases) {
    test(name, () => assert.equal(integrity_line({ integrity }), expected));
  }
});

describe("adapt_report: the PEOPLE.FP5 example", () => {
  const model = adapt([people_entry()]);
  test("headline", () =>
    assert.equal(model.headline, "Read “PEOPLE.FP5”: 120 records across 1 table, 3 fields."));
  test("tallies", () =>
    assert.deepEqual(model.tallies, [
      { label: "table", value: 1, tone: "ok" },
      { label: "fields", value: 3, tone: "ok" },
      { label: "records", value: 120, tone: "ok" },
    ]));
  test("sections", () =>
    assert.deepEqual(model.sections, [
      {
        title: "What's inside",
        kind: "stats",
        items: ["Recognised as: fp3/fp5 (FileMaker Pro 3-6 family)", "Saved by: Pro 5.0", "1 table, 3 fields, 120 records read"],
      },
      {
        title: "PEOPLE",
        kind: "table",
        columns: ["Name", "City", "Phone"],
        rows: PEOPLE_ROWS,
        note: "Showing the first 5 of 120 records",
      },
    ]));
  test("predicted export names", () =>
    assert.deepEqual(model.exportPreview, ["PEOPLE.csv", "PEOPLE.xlsx", "PEOPLE.json", "PEOPLE.SCHEMA.txt", "recovery-report.json"]));
  test("the rest", () => {
    assert.equal(model.ok, true);
    assert.deepEqual(model.integrity, PEOPLE_NOTES);
    assert.deepEqual(model.limitations, [PREVIEW_LIMITATION]);
    assert.deepEqual(model.artefactPaths, []);
    assert.equal(model.snippetPath, null);
    assert.equal(model.friendlyError, null);
  });
});

describe("adapt_report: counts, words and notes", () => {
  const cases = [
    [
      "one record, one row",
      [entry({ tables: [table({ field_count: 1, record_count: 1, columns: ["A"], sample_rows: [["x"]] })] })],
      { headline: "Read “PEOPLE.FP5”: 1 record across 1 table, 1 field.", stats: "1 table, 1 field, 1 record read", note: "All 1 record." },
    ],
    [
      "two records, all shown",
      [entry({ tables: [table({ field_count: 2, record_count: 2, columns: ["A", "B"], sample_rows: [["1", "2"], ["3", "4"]] })] })],
      { headline: "Read “PEOPLE.FP5”: 2 records across 1 table, 2 fields.", stats: "1 table, 2 fields, 2 records read", note: "All 2 records." },
    ],
    [
      "fields but no records still previews",
      [entry({ tables: [table({ field_count: 2, record_count: 0, columns: ["A", "B"] })] })],
      { headline: "Read “PEOPLE.FP5”: 0 records across 1 table, 2 fields.", stats: "1 table, 2 fields, 0 records read", note: "0 records in this table.", kind: "list" },
    ],
    [
      "columns without rows, one record",
      [entry({ tables: [table({ field_count: 1, record_count: 1, columns: ["A"] })] })],
      { headline: "Read “PEOPLE.FP5”: 1 record across 1 table, 1 field.", stats: "1 table, 1 field, 1 record read", note: "1 record in this table.", kind: "list" },
    ],
    [
      "records but no field definitions",
      [entry({ tables: [table({ field_count: 0, record_count: 2 })] })],
      { headline: "Read “PEOPLE.FP5”: 2 records across 1 table, 0 fields.", stats: "1 table, 0 fields, 2 records read", note: null },
    ],
  ];
  for (const [name, files, expected] of cases) {
    test(name, () => {
      const model = adapt(files);
      assert.equal(model.ok, true);
      assert.equal(model.headline, expected.headline);
      assert.equal(model.sections[0].items.at(-1), expected.stats);
      const section = model.sections[1];
      if (expected.note === null) {
        assert.equal(section, undefined, "a table without columns gives no section");
      } else {
        assert.equal(section.note, expected.note);
        assert.equal(section.kind, expected.kind ?? "table");
      }
    });
  }

  test("a list section holds the column names", () => {
    const model = adapt([entry({ tables: [table({ field_count: 2, columns: ["A", "B"] })] })]);
    assert.deepEqual(model.sections[1], { title: "Table", kind: "list", items: ["A", "B"], note: "0 records in this table." });
  });

  test("a table without a name is titled Table", () => {
    const model = adapt([entry({ tables: [people_table({ name: "" })] })]);
    assert.equal(model.sections[1].title, "Table");
  });

  test("family and creator only when present", () => {
    const model = adapt([people_entry({ family: null, creator: "" })]);
    assert.deepEqual(model.sections[0].items, ["1 table, 3 fields, 120 records read"]);
  });

  test("two tables predict a csv file each", () => {
    const model = adapt([
      entry({
        source_path: "/data/X.fp5",
        tables: [people_table({ name: "one" }), people_table({ name: "two", record_count: 3 })],
      }),
    ]);
    assert.deepEqual(model.exportPreview, ["X.table1.csv", "X.table2.csv", "X.xlsx", "X.json", "X.SCHEMA.txt", "recovery-report.json"]);
    assert.equal(model.headline, "Read “X.fp5”: 123 records across 2 tables, 6 fields.");
    assert.deepEqual(
      model.tallies.map((tally) => [tally.label, tally.value]),
      [["tables", 2], ["fields", 6], ["records", 123]],
    );
    assert.deepEqual(model.sections.map((section) => section.title), ["What's inside", "one", "two"]);
    assert.equal(model.sections[2].note, "All 3 records.");
  });

  // The run's stem: a leading point alone does not start an extension, and
  // a source without a name gives the fallback stem.
  const stems = [
    ["/old/.fp5", [".fp5.csv", ".fp5.xlsx", ".fp5.json", ".fp5.SCHEMA.txt", "recovery-report.json"]],
    ["/srv/data/archive.2001.fp3", ["archive.2001.csv", "archive.2001.xlsx", "archive.2001.json", "archive.2001.SCHEMA.txt", "recovery-report.json"]],
    ["NOEXT", ["NOEXT.csv", "NOEXT.xlsx", "NOEXT.json", "NOEXT.SCHEMA.txt", "recovery-report.json"]],
    [null, ["recovered.csv", "recovered.xlsx", "recovered.json", "recovered.SCHEMA.txt", "recovery-report.json"]],
  ];
  for (const [source, expected] of stems) {
    test(`predicted names from ${JSON.stringify(source)}`, () => {
      assert.deepEqual(adapt([people_entry({ source_path: source })]).exportPreview, expected);
    });
  }

  test("saved files name the export files", () => {
    const model = adapt([
      people_entry({
        tables: [people_table({ csv_path: "/out/PEOPLE.csv" }), people_table({ csv_path: "" })],
        xlsx_path: "/out/PEOPLE (2).xlsx",
        json_path: null,
        schema_path: "/out/PEOPLE.SCHEMA.txt",
      }),
    ]);
    assert.deepEqual(model.artefactPaths, ["/out/PEOPLE.csv", "/out/PEOPLE (2).xlsx", "/out/PEOPLE.SCHEMA.txt"]);
    assert.deepEqual(model.exportPreview, ["PEOPLE.csv", "PEOPLE (2).xlsx", "PEOPLE.SCHEMA.txt"]);
  });

  test("several recovered files and some not read", () => {
    const model = adapt([
      people_entry({ source_path: "/data/a.fp5" }),
      entry({ status: "failed", error: "b.fp3 is too short to be a FileMaker database" }),
      people_entry({ source_path: "/data/c.fp5", integrity_notes: ["c note"], limitations: [PREVIEW_LIMITATION] }),
      entry({ status: "protected" }),
    ]);
    assert.equal(
      model.headline,
      "Read 2 files: 240 records across 2 tables, 6 fields. 2 file(s) could not be read — details below.",
    );
    assert.deepEqual(model.integrity, [...PEOPLE_NOTES, "c note"]);
    assert.deepEqual(model.limitations, [PREVIEW_LIMITATION, PREVIEW_LIMITATION], "repeats are kept");
    assert.deepEqual(model.exportPreview, ["a.csv", "c.csv", "a.xlsx", "c.xlsx", "a.json", "c.json", "a.SCHEMA.txt", "c.SCHEMA.txt", "recovery-report.json"]);
    assert.equal(model.exportSources, 2);
  });

  test("one of two files read", () => {
    const model = adapt([people_entry(), entry({ status: "failed", source_path: "C:\\Data\\b.fp3" })]);
    assert.ok(model.headline.endsWith(". 1 file(s) could not be read — details below."), model.headline);
  });

  test("only status recovered, exactly, counts as read", () => {
    const model = adapt([people_entry({ status: "Recovered" })]);
    assert.equal(model.ok, false);
  });

  test("absent and null keys read as empty", () => {
    const model = adapt_report(
      { files: [{ status: "recovered", tables: [{ field_count: 2, columns: ["A", null], sample_rows: null }, null] }] },
      {},
    );
    assert.equal(model.ok, true);
    assert.equal(model.headline, "Read “”: 0 records across 2 tables, 2 fields.");
    assert.deepEqual(model.sections[1], { title: "Table", kind: "list", items: ["A", ""], note: "0 records in this table." });
    assert.deepEqual(model.exportPreview, ["recovered.table1.csv", "recovered.table2.csv", "recovered.xlsx", "recovered.json", "recovered.SCHEMA.txt", "recovery-report.json"]);
  });
});

describe("adapt_report: failure models", () => {
  const failure = (why, integrity) => ({
    ok: false,
    headline: "",
    tallies: [],
    sections: [],
    integrity,
    limitations: [],
    exportPreview: [],
    artefactPaths: [],
    snippetPath: null,
    friendlyError: { title: FAILURE_TITLE, why, reassurance: REASSURANCE },
  });
  const cases = [
    ["no report", null, { stderr: "error: x.fp5: No such file or directory (os error 2)" }, failure(SENTENCES.other, [])],
    ["no report, reason from stderr", null, { stderr: "bad.fp5 is too short" }, failure(SENTENCES.short, [])],
    ["stderr and stdout are joined as they are", null, { stderr: "too", stdout: " short" }, failure(SENTENCES.short, [])],
    ["empty file list", { files: [] }, {}, failure(SENTENCES.other, [])],
    [
      "nothing recovered: the first entry explains",
      {
        files: [
          entry({ status: "protected", error: "signature?", integrity_notes: ["O", "P"] }),
          entry({ status: "failed", error: "too short", integrity_notes: ["H"] }),
        ],
      },
      {},
      failure(SENTENCES.protected, ["O", "P"]),
    ],
    [
      "nothing read out of a genuine file",
      { files: [entry({ tables: [table()], integrity_notes: ["n1"] }), entry({ integrity_notes: ["n2"] })] },
      {},
      failure(
        "This is a genuine FileMaker database, but no table structure or records could be read out of it in this release.",
        ["n1", "n2"],
      ),
    ],
  ];
  for (const [name, report, run, expected] of cases) {
    test(name, () => assert.deepEqual(adapt_report(report, run_result(run)), expected));
  }
});

describe("build_preview_model", () => {
  test("puts the integrity line first and adds the manifest's limitations once", () => {
    const third = manifest.limitations[2];
    const model = model_of([people_entry({ limitations: [PREVIEW_LIMITATION, third] })]);
    assert.deepEqual(model.integrity, [integrity_line({ integrity: VERIFIED }), ...PEOPLE_NOTES]);
    assert.deepEqual(model.limitations, [
      PREVIEW_LIMITATION,
      third,
      manifest.limitations[0],
      manifest.limitations[1],
      manifest.limitations[3],
    ]);
  });

  test("a skipped check gives no line, so the first note heads the integrity card", () => {
    const model = model_of([people_entry()], { integrity: SKIPPED });
    assert.deepEqual(model.integrity, PEOPLE_NOTES);
  });

  test("failure models get the line and the limitations too", () => {
    const model = build_preview_model(manifest, run_result({ reportJson: "", stderr: "x is too short to be a FileMaker database" }));
    assert.equal(model.ok, false);
    assert.equal(model.friendlyError.why, SENTENCES.short);
    assert.equal(model.friendlyError.reassurance, REASSURANCE);
    assert.deepEqual(model.integrity, [integrity_line({ integrity: VERIFIED })]);
    assert.deepEqual(model.limitations, manifest.limitations);
  });

  const unreadable = [
    ["blank", "  \n\t"],
    ["not JSON", "{\"files\": ["],
    ["empty", ""],
    ["absent", undefined],
  ];
  for (const [name, reportJson] of unreadable) {
    test(`a ${name} report reads as none`, () => {
      const model = build_preview_model(manifest, { reportJson, stderr: "has no FileMaker signature", stdout: "" });
      assert.equal(model.ok, false);
      assert.equal(model.friendlyError.why, SENTENCES.foreign);
    });
  }

  const kinds = [
    ["another kind", { ...manifest, reportKind: "gallery" }, 'no adapter registered for reportKind "gallery"'],
    ["no kind", { ...manifest, reportKind: undefined }, 'no adapter registered for reportKind ""'],
  ];
  for (const [name, page, message] of kinds) {
    test(`fails for ${name}`, () => {
      assert.throws(() => build_preview_model(page, run_result({ files: [people_entry()] })), (failure) => {
        assert.ok(failure instanceof Error);
        assert.equal(failure.message, message);
        return true;
      });
    });
  }
});

describe("choose_dropped", () => {
  const chosen = [
    ["one usable file", ["C:\\Data\\PEOPLE.FP5"], { index: 0, note: null }],
    [
      "the first usable of several",
      ["a.txt", "b.FP5"],
      { index: 1, note: "You dropped 2 files — this one is the .fp5 one, so that's the one being used: “b.FP5”." },
    ],
    [
      "several usable: the first wins",
      ["/x/one.fp3", "/x/two.fp5", "/x/three.FP5"],
      { index: 0, note: "You dropped 3 files — this one is the .fp3 one, so that's the one being used: “one.fp3”." },
    ],
  ];
  for (const [name, names, expected] of chosen) {
    test(name, () => assert.deepEqual(choose_dropped(manifest, names), expected));
  }

  const rejected = [
    ["a text file", ["notes.txt"], `“notes.txt” is a .txt file. ${SECOND_SENTENCE}`],
    ["a folder", ["/home/ann/Data"], `“Data” doesn't have a file type this tool recognises. ${SECOND_SENTENCE}`],
    ["a folder with a trailing separator", ["/home/ann/"], `“/home/ann/” doesn't have a file type this tool recognises. ${SECOND_SENTENCE}`],
    ["an upper-case extension is lower-cased", ["/home/ann/Photos/IMG.JPG"], `“IMG.JPG” is a .jpg file. ${SECOND_SENTENCE}`],
    ["a dot file", [".fp5"], `“.fp5” doesn't have a file type this tool recognises. ${SECOND_SENTENCE}`],
    [
      "several",
      ["a.txt", "b.fp7"],
      `None of those 2 files are .fp3, .FP3, .fp5 or .FP5 files. ${SECOND_SENTENCE}`,
    ],
    [
      "nothing",
      [],
      "Nothing came through with that drop. Quillory reads .fp3, .FP3, .fp5 or .FP5 files — try dragging one over again.",
    ],
  ];
  for (const [name, names, rejection] of rejected) {
    test(`rejects ${name}`, () => assert.deepEqual(choose_dropped(manifest, names), { rejection }));
  }

  const lists = [
    [[], "Nothing came through with that drop. Quillory reads  files — try dragging one over again."],
    [[".fp5"], "Nothing came through with that drop. Quillory reads .fp5 files — try dragging one over again."],
    [["fp3", ".FP5"], "Nothing came through with that drop. Quillory reads .fp3 or .FP5 files — try dragging one over again."],
  ];
  for (const [accepted, rejection] of lists) {
    test(`list wording for ${accepted.length} accepted`, () => {
      const page = { ...manifest, inputMode: "folder", acceptedExtensions: accepted };
      assert.deepEqual(choose_dropped(page, []), { rejection });
    });
  }

  const open = [
    ["folder mode accepts anything", { inputMode: "folder" }, ["C:\\Data", "b.fp5"], 0],
    ["no accepted extensions accepts anything", { acceptedExtensions: [] }, ["notes.txt"], 0],
    ["absent accepted extensions accepts anything", { acceptedExtensions: undefined }, ["notes"], 0],
    ["a leading point in the manifest is ignored", { acceptedExtensions: [".FP5"] }, ["x.txt", "y.fp5"], 1],
  ];
  for (const [name, change, names, index] of open) {
    test(name, () => assert.equal(choose_dropped({ ...manifest, ...change }, names).index, index));
  }

  test("a chosen name without extension is the usable one", () => {
    const page = { ...manifest, inputMode: "folder" };
    assert.equal(
      choose_dropped(page, ["/home/ann/Data", "x.fp5"]).note,
      "You dropped 2 files — this one is the usable one, so that's the one being used: “Data”.",
    );
  });
});

describe("picker and gallery requests", () => {
  test("file picker with the supported extensions", () =>
    assert.deepEqual(picker_options(manifest), {
      directory: false,
      multiple: false,
      filters: [{ name: "Supported files", extensions: ["fp3", "FP3", "fp5", "FP5"] }],
    }));
  test("folder picker", () =>
    assert.deepEqual(picker_options({ ...manifest, inputMode: "folder" }), { directory: true, multiple: false, filters: [] }));
  test("file picker without extensions", () =>
    assert.deepEqual(picker_options({ ...manifest, acceptedExtensions: [] }), { directory: false, multiple: false, filters: [] }));

  const gallery = [
    [
      "candidates by extension, defaults",
      { sourceExtensions: [".PNG", "jpg"] },
      ["/o/a.png", "/o/b.csv", "/o/c.JPG", "/o/.png", "/o/d"],
      { paths: ["/o/a.png", "/o/c.JPG"], maxEdge: 240, found: 2 },
    ],
    [
      "at most maxShown",
      { sourceExtensions: ["png"], maxShown: 1, thumbMaxEdge: 100 },
      ["a.png", "b.png", "c.png"],
      { paths: ["a.png"], maxEdge: 100, found: 3 },
    ],
    ["at least one", { sourceExtensions: ["png"], maxShown: 0 }, ["a.png", "b.png"], { paths: ["a.png"], maxEdge: 240, found: 2 }],
    ["no extensions, no candidates", {}, ["a.png"], { paths: [], maxEdge: 240, found: 0 }],
  ];
  for (const [name, proof, artefactPaths, expected] of gallery) {
    test(`gallery: ${name}`, () =>
      assert.deepEqual(gallery_request({ visualProof: { kind: "pictures", ...proof } }, { artefactPaths }), expected));
  }
});

describe("state transitions", () => {
  const preview = { ...initial_state(), phase: "preview", inputPath: "C:\\Data\\PEOPLE.FP5", preview: { ok: true } };

  test("picker answers", () => {
    for (const answer of [null, undefined, "", ["C:\\a.fp5"], { path: "x" }, 3]) assert.equal(picked_path(answer), null);
    assert.equal(picked_path("C:\\a.fp5"), "C:\\a.fp5");
  });

  test("a chosen input clears the message unless there is a note", () => {
    const warned = drop_rejected({ ...initial_state(), phase: "chosen", inputPath: "a.fp5" }, "nope");
    assert.deepEqual(warned.dropMessage, { tone: "warn", text: "nope" });
    assert.equal(warned.inputPath, "a.fp5");
    assert.equal(warned.phase, "chosen");
    assert.deepEqual(input_chosen(warned, "b.fp5"), { ...warned, inputPath: "b.fp5", dropMessage: null });
    assert.deepEqual(input_chosen(warned, "b.fp5", "a note").dropMessage, { tone: "info", text: "a note" });
  });

  const replies = [
    ["exit 0", { exitCode: 0, stderr: "", exportDir: "elsewhere" }, { phase: "done", partialNote: null, exportDir: "D:\\out" }],
    [
      "exit 4 with several lines",
      { exitCode: 4, stderr: "  Saved 1 of 2 files; 1 could not be saved. \r\nerror: b.fp5: too short\nmore" },
      { phase: "done", partialNote: "Saved 1 of 2 files; 1 could not be saved.", exportDir: "D:\\out" },
    ],
    ["exit 4 without text", { exitCode: 4, stderr: "" }, { phase: "done", partialNote: null, exportDir: "D:\\out" }],
    ["exit 4 with a blank first line", { exitCode: 4, stderr: "  \nsecond" }, { phase: "done", partialNote: null, exportDir: "D:\\out" }],
    [
      "exit 3: the run's line without its tag",
      { exitCode: 3, stderr: "error: Nothing was saved: no file could be recovered and written to the folder you chose. \nmore" },
      {
        phase: "error",
        exportDir: null,
        errorTitle: NOTHING_SAVED_TITLE,
        errorMessage: "Nothing was saved: no file could be recovered and written to the folder you chose.",
      },
    ],
    [
      "exit 101 is ours",
      { exitCode: 101, stderr: "That file defeated the recovery engine." },
      {
        phase: "error",
        errorTitle: null,
        errorMessage: "In plain terms: the export run didn't finish cleanly. That file defeated the recovery engine.",
      },
    ],
    [
      "exit 1 for a folder without permission",
      { exitCode: 1, stderr: "error: /media/ann/out: Permission denied (os error 13)" },
      {
        phase: "error",
        errorTitle: NOTHING_SAVED_TITLE,
        errorMessage: "In plain terms: the export run didn't finish cleanly. /media/ann/out: Permission denied",
      },
    ],
    [
      "exit 1 without text",
      { exitCode: 1, stderr: "" },
      { phase: "error", exportDir: null, errorMessage: "In plain terms: the export run didn't finish cleanly. " },
    ],
  ];
  for (const [name, reply, expected] of replies) {
    test(`export reply: ${name}`, () => {
      const next = export_replied({ ...preview, phase: "exporting" }, reply, "D:\\out");
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(next[key], value, key);
      assert.equal(next.inputPath, preview.inputPath);
    });
  }

  test("failure messages", () => {
    assert.deepEqual(preview_failed({ ...preview, phase: "scanning" }, "The chosen item no longer exists: C:\\old\\gone.fp5"), {
      ...preview,
      phase: "error",
      preview: null,
      errorTitle: "Sorry — that file isn't there any more, and don't worry, I haven't touched your original.",
      errorMessage: "In plain terms: the rescue tool couldn't start (The chosen item no longer exists: C:\\old\\gone.fp5).",
    });
    // Where the file lies is the user's to change, not a fault of the program.
    for (const [text, title] of [
      [
        "“/home/a/.local/share/com.tollerby.quillory/preview-staging/x.fp5” is in Quillory's own working folder, which is emptied at the start of every run, so it can't be read from there.",
        "Sorry — that file can't be read from where it is, and don't worry, I haven't touched your original.",
      ],
      ["Could not prepare the working folder: Input/output error (os error 5)", null],
    ]) {
      assert.equal(preview_failed(preview, text).errorTitle, title, text);
    }
    assert.equal(
      export_failed(preview, "Could not write: disk full").errorMessage,
      "In plain terms: the export couldn't run (Could not write: disk full).",
    );
    assert.equal(export_failed(preview, "Could not write: disk full").errorTitle, null);
    assert.equal(
      export_failed(preview, "Could not create the export folder: Permission denied (os error 13)").errorTitle,
      NOTHING_SAVED_TITLE,
    );
  });

  test("only the folder guard's refusal brings the overwrite question", () => {
    const refusal = (name) =>
      `That folder already has something in it (for example “\u2068${name}\u2069”). Saving here keeps every file already in it: an export whose name is taken is saved under a numbered name, like “name (2).csv”. Nothing has been changed. Choose an empty folder — a brand-new one is perfect — or confirm you're happy to save into this one.`;
    // Failures that quote a path holding the refusal's words, or all of its opening.
    const words = "/home/ann/Ordner already has something in it/Liste.fp3";
    const opening = "That folder already has something in it (for example “x”)";
    for (const [text, asks] of [
      [refusal("PEOPLE.csv"), true],
      [refusal("already has something in it"), true],
      [`The chosen item no longer exists: ${words}`, false],
      [`The chosen item no longer exists: ${opening}`, false],
      [`“${opening}.fp5” is in Quillory's own working folder, which is emptied at the start of every run, so it can't be read from there.`, false],
      [`Could not create the export folder: ${words}: Permission denied (os error 13)`, false],
      [`invalid args \`inputPath\` for command \`run_rescue\`: ${refusal("x")}`, false],
    ]) {
      assert.equal(is_folder_refusal(text), asks, text);
    }
  });

  test("the overwrite question and its no", () => {
    assert.equal(
      overwrite_question("That folder already has something in it."),
      "That folder already has something in it.\n\nSave here anyway? Nothing already in the folder will be replaced.",
    );
    assert.deepEqual(overwrite_declined({ ...preview, phase: "exporting", errorMessage: "x" }), {
      ...preview,
      errorMessage: null,
    });
  });
});

describe("what the page shows is what happened", () => {
  const CHANGED = { algorithm: "SHA-256", before: DIGEST, after: OTHER_DIGEST, verified: false };
  const banner = (html) => html.match(/class="done-banner[^"]*">([^<]*)<\/h2>/)[1];
  const warnings = (html) => [...html.matchAll(/<p class="warning-note">([^<]*)<\/p>/g)].map((match) => match[1]);

  for (const [name, integrity, expectedBanner, expectedWarnings] of [
    ["verified", VERIFIED, "✓ Exported — and your original is still untouched", []],
    ["changed", CHANGED, "✓ Exported", [CHANGED_DURING_EXPORT]],
    ["second digest failed", { ...CHANGED, after: "" }, "✓ Exported", [CHANGED_DURING_EXPORT.replace("0badc0ffee11…", "…")]],
    ["skipped", SKIPPED, "✓ Exported", []],
    ["no record", null, "✓ Exported", []],
  ]) {
    test(`done screen after a ${name} check`, () => {
      const state = export_replied(initial_state(), run_result({ files: [], integrity }), "/out");
      const html = render_done(state);
      assert.equal(banner(html), expectedBanner);
      assert.deepEqual(warnings(html), expectedWarnings);
    });
  }

  test("a partly saved export that changed makes no claim either", () => {
    const reply = run_result({ files: [], exitCode: 4, stderr: "Saved 1 of 2 files.", integrity: CHANGED });
    const html = render_done(export_replied(initial_state(), reply, "/out"));
    assert.equal(banner(html), "Partly exported — some files could not be saved");
    assert.deepEqual(warnings(html), [CHANGED_DURING_EXPORT]);
    assert.doesNotMatch(html, /untouched/);
  });

  test("integrity_check", () => {
    assert.equal(integrity_check(VERIFIED), "verified");
    assert.equal(integrity_check(CHANGED), "changed");
    assert.equal(integrity_check(SKIPPED), "none");
    assert.equal(integrity_check(undefined), "none");
  });

  const reasons = [
    ["full disk", "/media/ann/out/.PEOPLE.csv.partial: No space left on device (os error 28)",
      "PEOPLE.FP5 could not be saved: the disk is full (No space left on device)."],
    ["quota", "/home/ann/out: Disk quota exceeded (os error 122)",
      "PEOPLE.FP5 could not be saved: the disk is full (Disk quota exceeded)."],
    ["permission", "/media/ann/out/.PEOPLE.csv.partial: Permission denied (os error 13)",
      "PEOPLE.FP5 could not be saved: this folder does not allow saving files in it (Permission denied)."],
    ["read-only disk", "/media/cd/.PEOPLE.json.partial: Read-only file system (os error 30)",
      "PEOPLE.FP5 could not be saved: the disk can only be read, not written to (Read-only file system)."],
    ["no room before writing",
      "/media/ann/out/PEOPLE.csv: not saved: this export needs at least 4096 bytes, but only 12 bytes are free on the disk that holds /media/ann/out.",
      "PEOPLE.FP5 could not be saved: there is not enough room — this export needs at least 4.1 KB, but the disk that holds /media/ann/out has less than 1 KB free."],
    ["a tag is dropped", "error: /x/.a.partial: No space left on device (os error 28)",
      "PEOPLE.FP5 could not be saved: the disk is full (No space left on device)."],
    ["another cause, in the system's words", "/x/.PEOPLE.csv.partial: Input/output error (os error 5)",
      "PEOPLE.FP5 could not be saved (Input/output error)."],
    ["no error text", "", `PEOPLE.FP5: ${SENTENCES.other}`],
  ];
  for (const [name, error, expected] of reasons) {
    test(`a failed file's reason: ${name}`, () =>
      assert.equal(export_failure_reason(entry({ status: "failed", error })), expected));
  }

  const FULL_DISK = "/media/ann/out/.PEOPLE.csv.partial: No space left on device (os error 28)";
  test("nothing saved on a full disk: the reason, no tag, not our side", () => {
    const reply = run_result({
      files: [entry({ status: "failed", error: FULL_DISK })],
      exitCode: 3,
      stderr: "error: Nothing was saved: no file could be recovered and written to the folder you chose. Your original has not been touched.\n",
    });
    const state = export_replied(initial_state(), reply, "/media/ann/out");
    const html = render_screen(manifest, state);
    assert.ok(html.includes(`>${NOTHING_SAVED_TITLE}</h2>`));
    assert.ok(html.includes("<p>Nothing was saved: no file could be recovered and written to the folder you chose. Your original has not been touched.</p>"));
    assert.ok(html.includes('<ul class="highlights failure-reasons"><li>PEOPLE.FP5 could not be saved: the disk is full (No space left on device).</li></ul>'));
    assert.doesNotMatch(html, /error:|on our side/);
  });

  test("partly saved: each failed file's reason and the names of the files written", () => {
    const reply = {
      ...run_result({
        files: [
          people_entry({
            source_path: "/a/PEOPLE.FP5",
            tables: [people_table({ csv_path: "/out/PEOPLE.csv" })],
            xlsx_path: "/out/PEOPLE.xlsx",
            json_path: "/out/PEOPLE.json",
            schema_path: "/out/PEOPLE.SCHEMA.txt",
          }),
          entry({
            source_path: "/a/ORDERS.FP5",
            status: "failed",
            error: "/out/.ORDERS.json.partial: No space left on device (os error 28)",
            tables: [table({ name: "ORDERS", csv_path: "/out/ORDERS (2).csv" })],
          }),
        ],
        exitCode: 4,
        stderr: "Saved 1 of 2 files in full and 1 in part. 1 could not be recovered or saved in full; the report says why for each and lists what was written. Your originals have not been touched.\n",
      }),
      reportCopy: "/out/recovery-report (2).json",
    };
    const state = export_replied(initial_state(), reply, "/out");
    assert.deepEqual(state.savedFiles, [
      "PEOPLE.csv", "PEOPLE.xlsx", "PEOPLE.json", "PEOPLE.SCHEMA.txt", "ORDERS (2).csv", "recovery-report (2).json",
    ]);
    assert.deepEqual(state.failureReasons, ["ORDERS.FP5 could not be saved in full: the disk is full (No space left on device)."]);
    const html = render_done(state);
    assert.ok(html.includes('<ul class="highlights failure-reasons"><li>ORDERS.FP5 could not be saved in full'));
    assert.ok(html.includes("<li><bdi>ORDERS (2).csv</bdi></li><li><bdi>recovery-report (2).json</bdi></li></ul>"));
  });

  test("a failed file in the report makes the done screen partial even without the run's line", () => {
    const reply = run_result({ files: [entry({ status: "failed", error: "/o/.a.csv.partial: Permission denied (os error 13)" })], exitCode: 4 });
    const html = render_done(export_replied(initial_state(), reply, "/o"));
    assert.equal(banner(html), "Partly exported — some files could not be saved");
    assert.ok(html.includes("<li>PEOPLE.FP5 could not be saved: this folder does not allow saving files in it (Permission denied).</li>"));
  });

  test("saved_file_names without a report or a copy", () => {
    assert.deepEqual(saved_file_names(null, undefined), []);
    assert.deepEqual(saved_file_names({ files: [entry({ json_path: "/out/A.json" })] }, ""), ["A.json"]);
  });

  test("shown cells are capped, whole surrogate pairs kept", () => {
    assert.equal(shown_cell("x".repeat(300)), "x".repeat(300));
    assert.equal(shown_cell("x".repeat(301)), `${"x".repeat(300)}…`);
    assert.equal(shown_cell(`${"x".repeat(299)}😀tail`), `${"x".repeat(299)}…`);
    assert.equal(shown_cell(null), "");
    const huge = "W".repeat(4 * 1024 * 1024);
    const model = adapt([people_entry({ tables: [people_table({ columns: ["A", "B"], sample_rows: [[huge, "b"]] })] })]);
    const html = render_preview(manifest, { ...initial_state(), phase: "preview", preview: model });
    assert.ok(html.includes(`<td>${"W".repeat(300)}…</td><td>b</td>`));
    assert.ok(html.length < 20000, `the preview holds ${html.length} characters`);
  });

  test("a note that the file may be truncated is a warning on the preview itself", () => {
    const model = model_of([people_entry({ integrity_notes: [...PEOPLE_NOTES, SIZE_NOTE] })]);
    assert.deepEqual(model.warnings, [SIZE_NOTE]);
    assert.ok(!model.integrity.includes(SIZE_NOTE));
    const html = render_preview(manifest, { ...initial_state(), phase: "preview", preview: model });
    const warning = html.indexOf(`<p class="warning-note">${SIZE_NOTE}</p>`);
    // Right under the headline that counts what was read.
    assert.ok(warning > html.indexOf('class="headline"') && warning < html.indexOf('class="tallies"'));
    assert.equal(html.split(SIZE_NOTE).length, 2, "shown once, not again under How we checked");
    assert.deepEqual(model_of([people_entry()]).warnings, []);
  });

  test("while the question is open the page waits, not works", () => {
    const html = render_screen(manifest, overwrite_asked({ ...initial_state(), phase: "exporting", inputPath: "a.fp5" }));
    assert.ok(html.includes(">Waiting for your answer…</h2>"));
    assert.doesNotMatch(html, /spinner|Reading your file|Exporting/);
  });
});

// Every attribute in the text is name="value": nothing can end a value but
// a double quote, and escaped texts hold none.
function assert_attributes_double_quoted(html) {
  for (const [tag] of html.matchAll(/<[a-z][^>]*>/gi)) {
    const bare = tag.replace(/="[^"]*"/g, "");
    assert.doesNotMatch(bare, /[='"]/, `attribute not in double quotes: ${tag}`);
  }
}

describe("rendered text", () => {
  const HOSTILE = ["<img src=x onerror=alert(1)>", `"><script>alert(1)</script>`, "it's & more"];
  const hostileModel = model_of([
    people_entry({
      source_path: `C:\\Data\\${HOSTILE[0]}.fp5`,
      creator: HOSTILE[1],
      tables: [people_table({ name: HOSTILE[1], columns: HOSTILE, sample_rows: [HOSTILE, HOSTILE] })],
      integrity_notes: HOSTILE,
      limitations: HOSTILE,
    }),
  ]);
  const states = {
    idle: initial_state(),
    warned: { ...initial_state(), dropMessage: { tone: "warn", text: HOSTILE[0] } },
    chosen: { ...initial_state(), phase: "chosen", inputPath: HOSTILE[1], dropMessage: { tone: "info", text: HOSTILE[2] } },
    scanning: { ...initial_state(), phase: "scanning", inputPath: HOSTILE[0] },
    exporting: { ...initial_state(), phase: "exporting", inputPath: HOSTILE[0] },
    preview: { ...initial_state(), phase: "preview", inputPath: "x", preview: hostileModel, snippet: HOSTILE[0] },
    done: { ...initial_state(), phase: "done", exportDir: HOSTILE[1] },
    partial: { ...initial_state(), phase: "done", exportDir: HOSTILE[0], partialNote: HOSTILE[1] },
    friendly: { ...initial_state(), phase: "error", preview: { friendlyError: { title: HOSTILE[0], why: HOSTILE[1], reassurance: HOSTILE[2] } } },
    error: { ...initial_state(), phase: "error", errorMessage: HOSTILE[1] },
  };
  for (const [name, state] of Object.entries(states)) {
    test(`${name}: texts escaped, attributes double-quoted`, () => {
      const html = render_page({ ...manifest, tagline: HOSTILE[1], inputLabel: HOSTILE[0] }, state);
      assert.doesNotMatch(html, /<img|<script|onerror=alert\(1\)>/i);
      assert_attributes_double_quoted(html);
    });
  }

  test("the preview shows hostile names as escaped text", () => {
    const html = render_preview(manifest, states.preview);
    assert.ok(html.includes("<th scope=\"col\">&lt;img src=x onerror=alert(1)&gt;</th>"));
    assert.ok(html.includes("<th scope=\"col\">&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;</th>"));
    assert.ok(html.includes("<td>it's &amp; more</td>"));
    assert.ok(html.includes('aria-label="&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"'));
  });

  test("entities are the characters they stand for", () => {
    const header = render_header(manifest);
    assert.ok(header.includes(">Read-only · originals never changed</span>"));
    assert.ok(header.includes(">Local-only · your file never leaves this computer</span>"));
    assert.ok(header.includes("<strong>by Tollerby</strong>"));
    assert.ok(render_header({ ...manifest, brand: {} }).includes("<strong>by Tollerby</strong>"));
    assert.ok(render_busy({ phase: "scanning", inputPath: "a" }).includes("</span>\u00A0 Reading your file…</h2>"));
    assert.ok(render_busy({ phase: "exporting", inputPath: "a" }).includes(">Step 4 · Exporting<"));
    assert.ok(render_choose(manifest, initial_state()).includes('<p class="icon" aria-hidden="true">\u{1F4C1}</p>'));
    assert.ok(
      render_done({ exportDir: "d", exportIntegrity: VERIFIED }).includes(">✓ Exported — and your original is still untouched</h2>"),
    );
    assert.ok(render_preview(manifest, states.preview).includes('<span class="shield" aria-hidden="true">✓</span>'));
  });

  test("defaults when the manifest says nothing", () => {
    const html = render_choose({}, initial_state());
    assert.ok(html.includes("<h2>Choose what to look inside</h2>"));
    assert.ok(html.includes('aria-label="Choose input — press Enter to browse, or drag a file here"'));
    assert.ok(html.includes("<p><strong>Choose a file</strong></p>"));
    assert.ok(render_error({ phase: "error" }).includes("<p>The scan couldn't finish.</p>"));
  });

  test("the scan button waits for an input", () => {
    assert.match(render_choose(manifest, initial_state()), /id="scan-btn"[^>]* disabled=""/);
    assert.doesNotMatch(render_choose(manifest, states.chosen), /disabled/);
  });

  test("the preview screen has its four cards and two reset buttons", () => {
    const html = render_preview(manifest, { ...states.preview, preview: model_of([people_entry()]) });
    assert.deepEqual(
      [...html.matchAll(/<section class="([^"]*)"/g)].map((match) => match[1]),
      ["card integrity-card", "card preview-card", "card", "card export-card"],
    );
    assert.equal([...html.matchAll(/data-action="reset">Preview another file</g)].length, 2);
    assert.ok(html.includes('<div class="proof-block proof-data"><h3>Your records — here they are</h3>'));
  });

  test("no integrity card without integrity lines, no limitations card without limitations", () => {
    const model = { ...adapt([people_entry({ integrity_notes: [] })]), limitations: [] };
    const html = render_preview(manifest, { ...states.preview, preview: model });
    assert.doesNotMatch(html, /integrity-card|can't do yet/);
  });

  test("a blank snippet is left out", () => {
    const model = adapt([people_entry()]);
    assert.doesNotMatch(render_preview(manifest, { ...states.preview, preview: model, snippet: " \n" }), /snippet/);
    assert.match(
      render_preview(manifest, { ...states.preview, preview: model, snippet: "Dear Ann," }),
      /<h3>Recovered text \(opening lines\)<\/h3><blockquote class="snippet">Dear Ann,<\/blockquote>/,
    );
  });
});

describe("picture proof", () => {
  const thumb = (name, width, height) => ({ sourcePath: `/a/${name}`, name, dataUrl: `data:image/jpeg;base64,${name}`, width, height });
  const cases = [
    [
      "default alternative text and the count of the rest",
      { kind: "pictures", title: "Pictures", intro: "Found" },
      { thumbnails: [thumb("a.png", 240, 180), thumb("b.png", 0, 50)], found: 5 },
      [
        '<figure class="proof-thumb" style="aspect-ratio: 240 / 180"><img src="data:image/jpeg;base64,a.png" width="240" height="180" decoding="async" alt="Recovered picture 1 of 5 from your file"></figure>',
        '<figure class="proof-thumb" style="aspect-ratio: 1 / 1">',
        'alt="Recovered picture 2 of 5 from your file"',
        '<div class="proof-gallery" role="group" aria-label="Pictures">',
        '<p class="proof-more">3 more pictures found in your file.</p>',
      ],
    ],
    [
      "a rendered page",
      { kind: "rendered-page", title: "Page", intro: "" },
      { thumbnails: [thumb("p.png", 10, 10)], found: 2 },
      ['alt="A small preview of your recovered document"', '<p class="proof-more">1 more picture found in your file.</p>'],
    ],
    [
      "a template with every placeholder",
      { kind: "pictures", title: "T", intro: "", altTemplate: "{name} ({i}/{total}), {name}" },
      { thumbnails: [thumb('x".png', 1, 1)], found: 1 },
      ['alt="x&quot;.png (1/1), x&quot;.png"'],
    ],
  ];
  for (const [name, visualProof, result, fragments] of cases) {
    test(name, () => {
      const html = render_proof({ visualProof }, result);
      for (const fragment of fragments) assert.ok(html.includes(fragment), `${fragment}\nin\n${html}`);
      assert_attributes_double_quoted(html);
    });
  }

  test("no thumbnails, no gallery", () => {
    assert.equal(render_proof({ visualProof: { kind: "pictures" } }, { thumbnails: [], found: 3 }), "");
    assert.equal(render_proof({ visualProof: { kind: "pictures" } }, null), "");
  });
});

describe("names set apart for bidirectional display", () => {
  const RLO = "\u202E";
  const cases = [
    ["the quoted name", "Read “a.fp5”: 3 records.", [], "Read “<bdi>a.fp5</bdi>”: 3 records."],
    ["a quoted name with a direction control", `Read “${RLO}gpj.fp5”: 1 record.`, [], `Read “<bdi>${RLO}gpj.fp5</bdi>”: 1 record.`],
    ["a name holding quote marks", "Read “a”b“.fp5”: 1 record.", [], "Read “<bdi>a”b“.fp5</bdi>”: 1 record."],
    ["escaped inside", "“<b> & c”", [], "“<bdi>&lt;b&gt; &amp; c</bdi>”"],
    ["empty quotes", "Read “”: 1 record.", [], "Read “”: 1 record."],
    ["no name at all", "Nothing <here>.", [], "Nothing &lt;here&gt;."],
    ["a known name", "Gone: /x/a.fp5 (really).", ["/x/a.fp5"], "Gone: <bdi>/x/a.fp5</bdi> (really)."],
    ["each occurrence", "a.fp5 or a.fp5", ["a.fp5"], "<bdi>a.fp5</bdi> or <bdi>a.fp5</bdi>"],
    ["the longest name first", "In /x/out: /x/out/a.csv", ["/x/out", "/x/out/a.csv"], "In <bdi>/x/out</bdi>: <bdi>/x/out/a.csv</bdi>"],
    ["known names before quotes", "/x/a.fp5 has “b.csv”", ["/x/a.fp5"], "<bdi>/x/a.fp5</bdi> has “b.csv”"],
    ["absent and empty names count for none", "Read “a”.", [null, ""], "Read “<bdi>a</bdi>”."],
  ];
  for (const [name, text, names, expected] of cases) {
    test(`sentence_html: ${name}`, () => assert.equal(sentence_html(text, names), expected));
  }

  // Wherever a name holding a direction control is shown, the control sits
  // inside an isolating element and so reorders nothing around it.
  const input = `/home/ann/${RLO}gpj.fp5`;
  const folder = `/home/ann/${RLO}stropxe`;
  const model = model_of([people_entry({ source_path: input })]);
  const shown = {
    chosen: { ...initial_state(), phase: "chosen", inputPath: input },
    "drop note": input_chosen(initial_state(), input, choose_dropped(manifest, ["a.txt", input]).note),
    "drop rejection": drop_rejected(initial_state(), choose_dropped(manifest, [`/home/ann/${RLO}txt.fp5.txt`]).rejection),
    scanning: { ...initial_state(), phase: "scanning", inputPath: input },
    preview: { ...initial_state(), phase: "preview", inputPath: input, preview: model },
    done: { ...initial_state(), phase: "done", inputPath: input, exportDir: folder },
    partial: { ...initial_state(), phase: "done", inputPath: input, exportDir: folder, partialNote: `Saved 1 file into ${folder}.` },
    error: preview_failed({ ...initial_state(), inputPath: input }, `The chosen item no longer exists: ${input}`),
  };
  for (const [name, state] of Object.entries(shown)) {
    test(`${name}: every direction control is inside a bdi`, () => {
      const html = render_page(manifest, state);
      const outside = html.replace(/<bdi>[^<]*<\/bdi>/g, "");
      assert.ok(html.includes(RLO), "the name is shown");
      assert.ok(!outside.includes(RLO), html);
    });
  }

  test("the chosen file describes the drop zone", () => {
    const html = render_choose(manifest, shown.chosen);
    assert.match(html, /id="dropzone"[^>]* aria-describedby="chosen-path drop-msg"/);
    assert.ok(html.includes(`<p class="chosen" id="chosen-path"><bdi>${input}</bdi></p>`));
    assert.match(render_choose(manifest, initial_state()), /id="dropzone"[^>]* aria-describedby="drop-msg"/);
  });
});

describe("what each screen says of the original follows its checksum", () => {
  const CHANGED = { algorithm: "SHA-256", before: DIGEST, after: OTHER_DIGEST, verified: false };
  const READ_ONLY = "This tool only reads your original — nothing was written to it.";
  const READ_ONLY_MANY = "This tool only reads your originals — nothing was written to them.";
  const changed_during = (run) =>
    `Heads-up: the file's checksum changed during the ${run} (before 3f2a9c1d7e5b…, after 0badc0ffee11…). Please tell us — this should never happen.`;
  const warnings = (html) => [...html.matchAll(/<p class="warning-note">([^<]*)<\/p>/g)].map((match) => match[1]);
  const reassurances = (html) => [...html.matchAll(/<strong class="reassurance">([^<]*)<\/strong>/g)].map((match) => match[1]);
  const UNTOUCHED = /exactly as it was|untouched|not been touched/;
  const PARTIAL_LINE =
    "Saved 1 of 2 files in full and 1 in part. 1 could not be recovered or saved in full; the report says why for each and lists what was written. Your originals have not been touched.";
  const NOTHING_LINE =
    "error: Nothing was saved: no file could be recovered and written to the folder you chose. Your original has not been touched.";
  const failed = entry({ status: "failed", error: "/out/.PEOPLE.csv.partial: Read-only file system (os error 30)" });

  // Each screen that can end a run, as the page draws it from a reply.
  const screens = {
    "preview error": (integrity) =>
      render_error({
        ...initial_state(),
        phase: "error",
        preview: build_preview_model(manifest, run_result({ files: [entry({ status: "failed", error: "x is not a FileMaker file" })], integrity })),
      }),
    "export error": (integrity) =>
      render_error(export_replied(initial_state(), run_result({ files: [failed], exitCode: 3, stderr: NOTHING_LINE, integrity }), "/out")),
    partial: (integrity) =>
      render_done(
        export_replied(initial_state(), run_result({ files: [people_entry(), failed], exitCode: 4, stderr: PARTIAL_LINE, integrity }), "/out"),
      ),
    done: (integrity) => render_done(export_replied(initial_state(), run_result({ files: [people_entry()], integrity }), "/out")),
  };
  const cases = [
    // screen, check, warnings, reassurances, whether any claim that the original is as it was may stand
    ["preview error", VERIFIED, [], [REASSURANCE], true],
    ["preview error", CHANGED, [changed_during("scan")], [], false],
    ["preview error", SKIPPED, [], [READ_ONLY], false],
    ["export error", VERIFIED, [], [REASSURANCE], true],
    ["export error", CHANGED, [changed_during("export")], [], false],
    ["export error", SKIPPED, [], [READ_ONLY], false],
    ["partial", VERIFIED, [], [], true],
    ["partial", CHANGED, [changed_during("export")], [], false],
    ["partial", SKIPPED, [], [], false],
    ["done", VERIFIED, [], [], true],
    ["done", CHANGED, [changed_during("export")], [], false],
    ["done", SKIPPED, [], [], false],
  ];
  for (const [screen, integrity, expectedWarnings, expectedReassurances, claims] of cases) {
    const check = integrity_check(integrity);
    test(`${screen} after a ${check} check`, () => {
      const html = screens[screen](integrity);
      assert.deepEqual(warnings(html), expectedWarnings);
      assert.deepEqual(reassurances(html), expectedReassurances);
      if (claims) assert.match(html, UNTOUCHED);
      else assert.doesNotMatch(html, UNTOUCHED);
    });
  }

  test("a verified partial export keeps the run's line whole", () => {
    const state = export_replied(initial_state(), run_result({ files: [people_entry(), failed], exitCode: 4, stderr: PARTIAL_LINE }), "/out");
    assert.equal(state.partialNote, PARTIAL_LINE);
  });

  test("without a checksum the partial screen says only that nothing was written, for one original or several", () => {
    const one = render_done(export_replied(initial_state(), run_result({ files: [failed], exitCode: 4, stderr: PARTIAL_LINE, integrity: SKIPPED }), "/out"));
    assert.ok(one.includes(`<p class="hint">${READ_ONLY}</p>`));
    const many = render_done(
      export_replied(initial_state(), run_result({ files: [people_entry(), failed], exitCode: 4, stderr: PARTIAL_LINE, integrity: SKIPPED }), "/out"),
    );
    assert.ok(many.includes(`<p class="hint">${READ_ONLY_MANY}</p>`));
    assert.ok(many.includes("lists what was written.</p>"), "the run's line ends where its claim was");
  });

  test("a preview whose checksum changed drops the run's note that the file was left as it was", () => {
    const model = model_of([people_entry()], { integrity: CHANGED });
    assert.deepEqual(model.integrity, [changed_during("scan"), PEOPLE_NOTES[0], PEOPLE_NOTES[1]]);
    assert.deepEqual(model_of([people_entry()]).integrity.slice(1), PEOPLE_NOTES);
  });

  test("a command that failed has no checksum: only that nothing was written", () => {
    for (const state of [
      preview_failed(initial_state(), "Could not prepare the working folder: Input/output error (os error 5)"),
      export_failed({ ...initial_state(), exportIntegrity: VERIFIED }, "Could not create the export folder: Read-only file system (os error 30)"),
    ]) {
      const html = render_error(state);
      assert.deepEqual(reassurances(html), [READ_ONLY]);
      assert.doesNotMatch(html, /os error/);
    }
  });

  test("original_said", () => {
    assert.deepEqual(original_said(VERIFIED, "scan"), { check: "verified", reassurance: REASSURANCE, warning: null });
    assert.deepEqual(original_said(CHANGED, "scan"), { check: "changed", reassurance: null, warning: changed_during("scan") });
    assert.deepEqual(original_said(null, "export", true), { check: "none", reassurance: READ_ONLY_MANY, warning: null });
  });
});

describe("each failed file's reason, in plain words", () => {
  const SOURCE = "/data/PEOPLE.FP5";
  const LOCKED = "/data/locked.fp3";
  const reason = (fields, sources = [SOURCE, LOCKED]) =>
    export_failure_reason(entry({ source_path: SOURCE, status: "failed", ...fields }), sources);
  const stem = "x".repeat(246);
  const cases = [
    ["name too long (36)", `/out/${stem}.SCHEMA.txt: File name too long (os error 36)`,
      "PEOPLE.FP5 could not be saved: the name of one of its files would be too long for this disk (File name too long)."],
    ["file too large (27)", "/out/PEOPLE.xlsx: File too large (os error 27)",
      "PEOPLE.FP5 could not be saved: one of its files would be larger than this disk allows for a single file (File too large)."],
    ["read-only disk (30)", "/out/PEOPLE.csv: Read-only file system (os error 30)",
      "PEOPLE.FP5 could not be saved: the disk can only be read, not written to (Read-only file system)."],
    ["full disk (28)", "/out/PEOPLE.json: No space left on device (os error 28)",
      "PEOPLE.FP5 could not be saved: the disk is full (No space left on device)."],
    ["no permission on an export (13)", "/out/PEOPLE.csv: Permission denied (os error 13)",
      "PEOPLE.FP5 could not be saved: this folder does not allow saving files in it (Permission denied)."],
    ["no permission on its source (13)", `${SOURCE}: Permission denied (os error 13)`,
      "PEOPLE.FP5 could not be read: you do not have permission to open it (Permission denied)."],
    ["another source of the run", `${LOCKED}: Permission denied (os error 13)`,
      "PEOPLE.FP5 could not be read: you do not have permission to open it (Permission denied)."],
    ["a source that went", `${SOURCE}: No such file or directory (os error 2)`,
      "PEOPLE.FP5 could not be read: it is no longer there (No such file or directory)."],
    ["a source that cannot be read otherwise", `${SOURCE}: Input/output error (os error 5)`,
      "PEOPLE.FP5 could not be read (Input/output error)."],
    ["a name that ends like a source is not one", "/out/data/PEOPLE.FP5: Permission denied (os error 13)",
      "PEOPLE.FP5 could not be saved: this folder does not allow saving files in it (Permission denied)."],
    ["room check in MB",
      "/out/PEOPLE.xlsx: not saved: this export needs at least 12682992 bytes, but only 1048576 bytes are free on the disk that holds /out.",
      "PEOPLE.FP5 could not be saved: there is not enough room — this export needs at least 12.7 MB, but the disk that holds /out has only 1 MB free."],
    ["room check in GB",
      "/out/PEOPLE.csv: not saved: this export needs at least 2500000001 bytes, but only 1999999999 bytes are free on the disk that holds /mnt/usb.",
      "PEOPLE.FP5 could not be saved: there is not enough room — this export needs at least 2.6 GB, but the disk that holds /mnt/usb has only 1.9 GB free."],
    ["room check on a full disk",
      "/out/PEOPLE.csv: not saved: this export needs at least 300 bytes, but only 0 bytes are free on the disk that holds /out.",
      "PEOPLE.FP5 could not be saved: there is not enough room — this export needs at least 0.3 KB, but the disk that holds /out has no room left."],
    // The run says a read-only disk as such before it weighs any room.
    ["room check on a read-only disk", "/out/PEOPLE.csv: Read-only file system (os error 30)",
      "PEOPLE.FP5 could not be saved: the disk can only be read, not written to (Read-only file system)."],
    ["a reader's refusal", "/data/PEOPLE.FP5 is not a FileMaker file", `PEOPLE.FP5: ${SENTENCES.foreign}`],
    ["a message of the run's own", "/out/PEOPLE.csv: this name and every numbered name up to PEOPLE (9999).csv are taken; the export was not saved, so that no file is replaced.",
      "PEOPLE.FP5: /out/PEOPLE.csv: this name and every numbered name up to PEOPLE (9999).csv are taken; the export was not saved, so that no file is replaced."],
  ];
  for (const [name, error, expected] of cases) {
    test(name, () => {
      const said = reason({ error });
      assert.equal(said, expected);
      assert.doesNotMatch(said, /os error|\d{5,} bytes/);
    });
  }

  test("a file with exports on disk could not be saved in full", () =>
    assert.equal(
      reason({ error: "/out/PEOPLE.json: File too large (os error 27)", tables: [table({ csv_path: "/out/PEOPLE.csv" })] }),
      "PEOPLE.FP5 could not be saved in full: one of its files would be larger than this disk allows for a single file (File too large).",
    ));

  test("a folder export's unreadable source is told apart from a saving problem", () => {
    const files = [
      people_entry({ source_path: "/data/people.fp5", xlsx_path: "/out/people.xlsx" }),
      entry({ source_path: "/data/locked.fp3", status: "failed", error: "/data/locked.fp3: Permission denied (os error 13)" }),
    ];
    assert.deepEqual(export_failure_reasons({ files }), [
      "locked.fp3 could not be read: you do not have permission to open it (Permission denied).",
    ]);
  });

  test("sizes in KB, MB and GB", () => {
    assert.equal(size_words(4096), "4.1 KB");
    assert.equal(size_words(999499, Math.floor), "999.4 KB");
    assert.equal(size_words(12682992), "12.7 MB");
    assert.equal(size_words(1000000), "1 MB");
    assert.equal(size_words(1048576, Math.floor), "1 MB");
    assert.equal(size_words(999999999), "1000 MB");
    assert.equal(size_words(1e9), "1 GB");
  });
});

describe("only the run's own size notes become warnings", () => {
  const EXPORT_SIZE_NOTE = SIZE_NOTE.replace("is counted above", "is recovered above");
  const cases = [
    ["the preview's size note", SIZE_NOTE, true],
    ["the export's size note", EXPORT_SIZE_NOTE, true],
    ["a creator text with Damaged", 'File reports it was created by "Damaged".', false],
    ["a creator text with truncated", 'File reports it was created by "truncated tools".', false],
    ["the size note quoted inside another", `File reports it was created by "${SIZE_NOTE}".`, false],
  ];
  for (const [name, note, warned] of cases) {
    test(name, () => {
      const model = model_of([people_entry({ integrity_notes: [...PEOPLE_NOTES, note] })]);
      assert.deepEqual(model.warnings, warned ? [note] : []);
      assert.equal(model.integrity.includes(note), !warned);
    });
  }
});

describe("a file that changed while it was read is warned of, by name", () => {
  const LEFT_AS_IT_WAS = PEOPLE_NOTES[2];
  const changed = (name) =>
    `Heads-up: “${name}” changed while it was being read — another program may be writing to it. What was read may not match the file as it is now; try again when nothing else has it open.`;
  const shown_warnings = (html) =>
    [...html.matchAll(/<p class="warning-note">(.*?)<\/p>/g)].map((match) => match[1].replace(/<\/?bdi>/g, ""));
  // A folder of three: one that another program appends to, one left alone,
  // and one that changed and then could not be read.
  const folder = [
    people_entry({ source_path: "/data/calendars.fp3", source_modified: true }),
    people_entry({ source_path: "/data/steady.fp5" }),
    entry({ source_path: "/data/big log.fp5", status: "failed", error: "/data/big log.fp5 is too short to be a FileMaker database", source_modified: true }),
  ];
  const WARNED = [changed("calendars.fp3"), changed("big log.fp5")];
  const saved = (fields) => ({ ...fields, tables: [people_table({ csv_path: "/out/x.csv" })] });

  const screens = [
    ["preview", () => render_preview(manifest, { ...initial_state(), phase: "preview", preview: model_of(folder, { integrity: SKIPPED }) })],
    ["done", () => render_done(export_replied(initial_state(), run_result({ files: folder.slice(0, 2).map(saved), integrity: SKIPPED }), "/out"))],
    [
      "partial",
      () =>
        render_done(
          export_replied(initial_state(), run_result({ files: folder.map(saved), exitCode: 4, stderr: "Saved 2 of 3 files.", integrity: SKIPPED }), "/out"),
        ),
    ],
  ];
  for (const [screen, html_of] of screens) {
    test(`${screen} screen`, () => {
      const expected = screen === "done" ? WARNED.slice(0, 1) : WARNED;
      assert.deepEqual(shown_warnings(html_of()), expected);
    });
  }

  test("the changed file's note that it was left as it was goes; the others' stay", () => {
    const model = model_of(folder, { integrity: SKIPPED });
    assert.equal(model.integrity.filter((note) => note === LEFT_AS_IT_WAS).length, 1);
    assert.deepEqual(model.warnings, WARNED);
  });

  test("nothing changed, nothing warned", () => {
    const state = export_replied(initial_state(), run_result({ files: [saved(people_entry())] }), "/out");
    assert.deepEqual(state.changedFiles, []);
    assert.deepEqual(model_of([people_entry()]).warnings, []);
  });
});

describe("a warning is never drawn as success", () => {
  const CHANGED = { algorithm: "SHA-256", before: DIGEST, after: OTHER_DIGEST, verified: false };
  const card = (integrity) => {
    const html = render_preview(manifest, { ...initial_state(), phase: "preview", preview: model_of([people_entry()], { integrity }) });
    const [, classes, mark, heading] = html.match(
      /<section class="(card integrity-card[^"]*)"><h2[^>]*><span class="shield" aria-hidden="true">([^<]*)<\/span>([^<]*)<\/h2>/,
    );
    return { classes, mark, heading };
  };
  const cases = [
    // check, card classes, mark, heading
    [VERIFIED, "card integrity-card", "✓", integrity_line({ integrity: VERIFIED })],
    [CHANGED, "card integrity-card warn", "!", integrity_line({ integrity: CHANGED })],
    [{ ...CHANGED, after: "" }, "card integrity-card warn", "!", integrity_line({ integrity: { ...CHANGED, after: "" } })],
    [SKIPPED, "card integrity-card", "✓", PEOPLE_NOTES[0]],
  ];
  for (const [integrity, classes, mark, heading] of cases) {
    test(`integrity card after a ${integrity_check(integrity)} check${integrity.after === "" && !integrity.skipped ? " without a second digest" : ""}`, () =>
      assert.deepEqual(card(integrity), { classes, mark, heading }));
  }
});

describe("a backslash is a character of a name, not a separator", () => {
  const NAME = "Kunden\\2019.fp3";
  const SOURCE = `/home/ann/Archiv/${NAME}`;
  const EXPORTS = ["Kunden\\2019.csv", "Kunden\\2019.xlsx", "Kunden\\2019.json", "Kunden\\2019.SCHEMA.txt"];
  const saved = people_entry({
    source_path: SOURCE,
    tables: [people_table({ csv_path: `/out/${EXPORTS[0]}` })],
    xlsx_path: `/out/${EXPORTS[1]}`,
    json_path: `/out/${EXPORTS[2]}`,
    schema_path: `/out/${EXPORTS[3]}`,
  });
  const model = model_of([people_entry({ source_path: SOURCE })]);
  const cases = [
    ["headline", model.headline, "Read “Kunden\\2019.fp3”: 120 records across 1 table, 3 fields."],
    ["preview's list", model.exportPreview, [...EXPORTS, "recovery-report.json"]],
    ["done screen's list", export_replied(initial_state(), run_result({ files: [saved] }), "/out").savedFiles, EXPORTS],
    [
      "a failed file's reason",
      export_failure_reason(entry({ source_path: SOURCE, status: "failed", error: `/out/.${EXPORTS[0]}.partial: No space left on device (os error 28)` })),
      "Kunden\\2019.fp3 could not be saved: the disk is full (No space left on device).",
    ],
    [
      "a drop of several",
      choose_dropped(manifest, ["/home/ann/notes.txt", SOURCE]).note,
      "You dropped 2 files — this one is the .fp3 one, so that's the one being used: “Kunden\\2019.fp3”.",
    ],
    [
      "a rejected drop",
      choose_dropped(manifest, ["/home/ann/Kunden\\2019.txt"]).rejection,
      `“Kunden\\2019.txt” is a .txt file. ${SECOND_SENTENCE}`,
    ],
  ];
  for (const [place, shown, expected] of cases) {
    test(place, () => assert.deepEqual(shown, expected));
  }
});

describe("an error's heading blames the side that failed", () => {
  const NOT_READ = "Sorry — that file couldn't be read, and don't worry, I haven't touched your original.";
  const NOT_READ_MANY = "Sorry — those files couldn't be read, and don't worry, I haven't touched your originals.";
  const GONE = "Sorry — that file isn't there any more, and don't worry, I haven't touched your original.";
  const NOTHING_LINE = "error: Nothing was saved: no file could be recovered and written to the folder you chose.";
  const failed = (source_path, error) => entry({ source_path, status: "failed", error });
  const unreadable = (path) => failed(path, `${path}: Permission denied (os error 13)`);
  const cases = [
    ["a source made unreadable", [unreadable("/data/PEOPLE.FP5")], NOT_READ],
    ["every source of a folder made unreadable", [unreadable("/data/a.fp5"), unreadable("/data/b.fp3")], NOT_READ_MANY],
    ["a source that went", [failed("/data/a.fp5", "/data/a.fp5: No such file or directory (os error 2)")], NOT_READ],
    ["a source that is no database any more", [failed("/data/a.fp5", "/data/a.fp5 does not carry the FileMaker signature")], NOT_READ],
    ["a full disk", [failed("/data/a.fp5", "/out/.a.csv.partial: No space left on device (os error 28)")], NOTHING_SAVED_TITLE],
    [
      "one not read, one not saved",
      [unreadable("/data/a.fp5"), failed("/data/b.fp5", "/out/.b.csv.partial: No space left on device (os error 28)")],
      NOTHING_SAVED_TITLE,
    ],
    [
      "every name taken",
      [failed("/data/a.fp5", "/out/a.csv: this name and every numbered name up to a (9999).csv are taken; the export was not saved, so that no file is replaced.")],
      NOTHING_SAVED_TITLE,
    ],
  ];
  for (const [name, files, title] of cases) {
    test(`nothing saved: ${name}`, () => {
      const state = export_replied(initial_state(), run_result({ files, exitCode: 3, stderr: NOTHING_LINE }), "/out");
      assert.equal(state.errorTitle, title);
      assert.ok(render_error(state).includes(`>${title}</h2>`));
    });
  }

  test("a file removed between preview and export is not there any more", () => {
    const state = export_failed(initial_state(), "The chosen item no longer exists: /data/PEOPLE.FP5");
    assert.equal(state.errorTitle, GONE);
    assert.equal(state.errorMessage, "In plain terms: the export couldn't run (The chosen item no longer exists: /data/PEOPLE.FP5).");
  });
});

describe("small untruths", () => {
  const CHANGED = { algorithm: "SHA-256", before: DIGEST, after: OTHER_DIGEST, verified: false };
  const READ_ONLY = "This tool only reads your original — nothing was written to it.";
  const READ_ONLY_MANY = "This tool only reads your originals — nothing was written to them.";
  const reassurances = (html) => [...html.matchAll(/<strong class="reassurance">([^<]*)<\/strong>/g)].map((match) => match[1]);
  const locked = (name) => entry({ source_path: `/data/${name}`, status: "protected" });
  const folder_preview = (files) => build_preview_model(manifest, run_result({ files, integrity: SKIPPED }));

  // The error screens after a preview of a folder, which has no checksum.
  const screens = [
    ["the preview's own", 1, (files) => render_error({ ...initial_state(), phase: "error", preview: folder_preview(files) })],
    ["the preview's own", 3, (files) => render_error({ ...initial_state(), phase: "error", preview: folder_preview(files) })],
    [
      "an export that could not start",
      3,
      (files) =>
        render_error(
          export_failed({ ...initial_state(), phase: "exporting", preview: folder_preview(files) }, "Could not create the export folder: Input/output error (os error 5)"),
        ),
    ],
    [
      "an export that crashed without a report",
      3,
      (files) =>
        render_error(
          export_replied({ ...initial_state(), phase: "exporting", preview: folder_preview(files) }, run_result({ exitCode: 101, integrity: SKIPPED }), "/out"),
        ),
    ],
  ];
  for (const [screen, count, html_of] of screens) {
    test(`${screen} error screen after a folder preview of ${count}`, () => {
      const files = ["a.fp5", "b.fp5", "c.fp3"].slice(0, count).map(locked);
      assert.deepEqual(reassurances(html_of(files)), [count > 1 ? READ_ONLY_MANY : READ_ONLY]);
    });
  }

  const APOLOGY =
    "That file defeated the recovery engine. Your original has not been touched. Please send it to support@tollerby.com and we will look at it.";
  const crashes = [
    [VERIFIED, APOLOGY],
    [CHANGED, "That file defeated the recovery engine. Please send it to support@tollerby.com and we will look at it."],
    [SKIPPED, "That file defeated the recovery engine. Please send it to support@tollerby.com and we will look at it."],
  ];
  for (const [integrity, line] of crashes) {
    test(`the crash message after a ${integrity_check(integrity)} check`, () => {
      const state = export_replied(initial_state(), run_result({ exitCode: 101, stderr: `${APOLOGY}\n`, integrity }), "/out");
      assert.equal(state.errorMessage, `In plain terms: the export run didn't finish cleanly. ${line}`);
    });
  }
});

describe("names too long to save are not promised", () => {
  const stem = (bytes) => "n".repeat(bytes);
  const exports_of = (s) => [`${s}.csv`, `${s}.xlsx`, `${s}.json`, `${s}.SCHEMA.txt`];
  const SOME = (name) =>
    `Not all of the export files of “${name}” can be saved: its name is so long that the names of the rest would be too long to save. A copy of the file under a shorter name can be exported in full.`;
  const NONE = (name) =>
    `None of the export files of “${name}” can be saved: its name is so long that their names would be too long to save. A copy of the file under a shorter name can be exported in full.`;
  const cases = [
    // sources, names promised, warnings
    ["a stem that fits", [`${stem(244)}.fp5`], [...exports_of(stem(244)), "recovery-report.json"], []],
    ["a stem too long for the schema listing", [`${stem(246)}.fp5`], [...exports_of(stem(246)).slice(0, 3), "recovery-report.json"], [SOME(`${stem(246)}.fp5`)]],
    ["a 251-byte stem: only the CSV", [`${stem(251)}.fp5`], [`${stem(251)}.csv`, "recovery-report.json"], [SOME(`${stem(251)}.fp5`)]],
    // 126 characters, 251 bytes: counted in bytes, only the CSV fits.
    ["a stem counted in bytes, not characters", [`${"é".repeat(125)}n.fp5`], [`${"é".repeat(125)}n.csv`, "recovery-report.json"], [SOME(`${"é".repeat(125)}n.fp5`)]],
    [
      "a numbered name that grows too long",
      [`${stem(251)}.fp3`, `${stem(251)}.fp5`],
      [`${stem(251)}.csv`, "recovery-report.json"],
      [SOME(`${stem(251)}.fp3`), NONE(`${stem(251)}.fp5`)],
    ],
  ];
  for (const [name, sources, promised, warnings] of cases) {
    test(name, () => {
      const model = model_of(sources.map((source) => people_entry({ source_path: `/data/${source}` })));
      assert.deepEqual(model.exportNames, promised);
      assert.deepEqual(model.exportWarnings, warnings);
      const html = render_preview(manifest, { ...initial_state(), phase: "preview", preview: model });
      const card = html.slice(html.indexOf('<section class="card export-card">'));
      assert.equal([...card.matchAll(/<p class="warning-note">/g)].length, warnings.length);
    });
  }
});

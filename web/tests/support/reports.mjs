// Recovery reports and run replies shaped like the program's, described in a
// few lines per case.

export const DIGEST = "3f2a9c1d7e5b8a4460c1f0e2d3b4a5968778695a4b3c2d1e0f9e8d7c6b5a4938";
export const OTHER_DIGEST = "0badc0ffee11223344556677889900aabbccddeeff00112233445566778899aa";

export const VERIFIED = { algorithm: "SHA-256", before: DIGEST, after: DIGEST, verified: true };
export const SKIPPED = {
  algorithm: "SHA-256",
  before: "",
  after: "",
  verified: false,
  skipped: "Input is a folder — per-file checks are done by the tool itself.",
};

export const OLDER_FAMILY = "fp3/fp5 (FileMaker Pro 3-6 family)";
export const NEWER_FAMILY = "fp7/fmp12 (FileMaker 7+ family)";

export function table(fields = {}) {
  return {
    name: "Table",
    field_count: 0,
    record_count: 0,
    csv_path: null,
    columns: [],
    sample_rows: [],
    ...fields,
  };
}

export function entry(fields = {}) {
  return {
    source_path: "/data/PEOPLE.FP5",
    status: "recovered",
    family: OLDER_FAMILY,
    creator: null,
    tables: [],
    integrity_notes: [],
    limitations: [],
    source_modified: false,
    xlsx_path: null,
    json_path: null,
    schema_path: null,
    error: null,
    ...fields,
  };
}

export function report(files, preview = true) {
  return {
    tool: "Quillory",
    version: "0.2.6",
    input: "C:\\Data",
    export_dir: "C:\\Users\\ann\\AppData\\Roaming\\com.tollerby.quillory\\preview-staging\\exports",
    generated_unix_seconds: 1700000000,
    preview,
    files,
  };
}

export function run_result({ files = null, reportJson, exitCode = 0, stderr = "", stdout = "", exportDir = "", integrity = VERIFIED } = {}) {
  return {
    exitCode,
    reportJson: reportJson ?? (files === null ? "" : JSON.stringify(report(files), null, 2)),
    stderr,
    stdout,
    exportDir,
    integrity,
  };
}

// The worked example: PEOPLE.FP5 with one table of 3 fields and 120 records.
export const PEOPLE_ROWS = [
  ["Ann Lee", "Oslo", "555-0101"],
  ["Bo Ek", "Lund", "555-0102"],
  ["Cy Moss", "York", "555-0103"],
  ["Di Park", "Bath", "555-0104"],
  ["Ed Holm", "Cork", "555-0105"],
];

export function people_table(fields = {}) {
  return table({
    name: "PEOPLE",
    field_count: 3,
    record_count: 120,
    columns: ["Name", "City", "Phone"],
    sample_rows: PEOPLE_ROWS,
    ...fields,
  });
}

export const PEOPLE_NOTES = [
  "Genuine FileMaker container detected: fp3/fp5 (FileMaker Pro 3-6 family) family.",
  "Read 1 table(s), 3 field definition(s), and 120 record(s) out of your file.",
  "Your original file was opened read-only and left exactly as it was.",
];

export const PREVIEW_LIMITATION =
  "This is a preview: 5 of your 120 record(s) are shown here, and nothing has been saved to your computer.";

export function people_entry(fields = {}) {
  return entry({
    creator: "Pro 5.0",
    tables: [people_table()],
    integrity_notes: PEOPLE_NOTES,
    limitations: [PREVIEW_LIMITATION],
    ...fields,
  });
}

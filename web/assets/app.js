// The page script: one state record, one whole redraw per change, and the
// decision logic that turns a run's reply into what the screens show.
//
// Importing this module does nothing; it starts the page only inside the
// window (a document with #app), so Node can test everything below.

import {
  as_count,
  as_list,
  as_record,
  as_text,
  base_name,
  export_plan,
  shown_export_items,
} from "./export-names.js";

// ---------------------------------------------------------------------------
// Text helpers

// The one escaping of every text that goes into the page. Attributes are
// always written in double quotes, so the apostrophe can stay as it is.
// A path's bytes that are not UTF-8 arrive as lone surrogates; shown, each
// is U+FFFD.
export function escape_html(value) {
  return String(value ?? "")
    .toWellFormed()
    .replaceAll("&", "&amp;")
    .replaceAll("<", "&lt;")
    .replaceAll(">", "&gt;")
    .replaceAll('"', "&quot;");
}

export function plural(count, one, many) {
  return count === 1 ? one : many;
}

export { base_name };

// The last path segment of a dropped name, or the whole name when that
// segment is empty (a path ending in a separator).
function dropped_segment(name) {
  return base_name(name) || name;
}

// Lower-cased text after the last point of the last segment; empty when
// there is no point or the segment starts with its only point.
export function name_extension(name) {
  const segment = base_name(name);
  const point = segment.lastIndexOf(".");
  return point <= 0 ? "" : segment.slice(point + 1).toLowerCase();
}

function without_leading_point(extension) {
  const text = as_text(extension);
  return text.startsWith(".") ? text.slice(1) : text;
}

// "a", "a or b", "a, b or c".
export function join_with_or(items) {
  if (items.length <= 1) return items.join("");
  return `${items.slice(0, -1).join(", ")} or ${items[items.length - 1]}`;
}

// What a command's failure says: its text, whatever shape it came in.
export function failure_text(failure) {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return as_text(failure);
}

// ---------------------------------------------------------------------------
// Decision logic: run reply → preview model

const FAILURE_TITLE = "Sorry — I can't read this one, and don't worry, I haven't touched your original.";
const REASSURANCE = "Your original file is exactly as it was — nothing has been changed.";
// All that is known when no checksum was taken, for one original or several.
const READ_ONLY_REASSURANCE = "This tool only reads your original — nothing was written to it.";
const READ_ONLY_REASSURANCE_MANY = "This tool only reads your originals — nothing was written to them.";
const NOTHING_READ =
  "This is a genuine FileMaker database, but no table structure or records could be read out of it in this release.";

const REASONS = {
  protected:
    "This database may be password-protected, or it may be damaged: no records could be read from it. No password was tried — this tool never attempts to get past protection. If you know the password, opening the file in FileMaker and removing it would let this tool try again.",
  newer:
    "This file was saved by FileMaker 7 or later (the .fp7/.fmp12 family). This release reads the older FileMaker Pro 3–6 files (.fp3 and .fp5); the newer family is recognised but not yet read, and I'd rather tell you that than hand you half a database.",
  short:
    "There isn't enough in this file to be a FileMaker database — it may have been truncated or only partly copied.",
  foreign:
    "This doesn't look like a FileMaker database inside, whatever its name says — it may have been renamed, or saved by something else entirely.",
  other:
    "The file didn't read the way a FileMaker database normally does, so rather than guess at your records, the scan stopped.",
};

// One plain sentence on why a file was not read. The run's own texts carry
// the fragments looked for here.
export function friendly_reason(entry, extra) {
  const record = as_record(entry);
  const status = as_text(record.status).toLowerCase();
  const t = `${as_text(record.error)} ${as_text(extra)}`.toLowerCase();
  if (status === "protected" || t.includes("password-protected")) return REASONS.protected;
  if (status === "unsupported" || t.includes("filemaker 7+") || t.includes("fmp12")) return REASONS.newer;
  if (t.includes("too short")) return REASONS.short;
  if (t.includes("signature") || t.includes("not a filemaker")) return REASONS.foreign;
  return REASONS.other;
}

export function integrity_line(runResult) {
  const integrity = as_record(runResult).integrity;
  if (integrity_check(integrity) === "none") return null;
  const before = as_text(integrity.before).slice(0, 12);
  if (integrity.verified === true) {
    return `Your original is untouched — checksum verified (SHA-256 ${before}… identical before and after the scan).`;
  }
  return checksum_changed_line(integrity, "scan");
}

// What an integrity record shows: "verified", "changed", or "none" when no
// comparison was made (no record, or a skipped check).
export function integrity_check(integrity) {
  if (integrity === null || typeof integrity !== "object") return "none";
  if (as_text(integrity.skipped) !== "") return "none";
  return integrity.verified === true ? "verified" : "changed";
}

function checksum_changed_line(integrity, run) {
  const before = as_text(integrity.before).slice(0, 12);
  const after = as_text(integrity.after).slice(0, 12);
  return `Heads-up: the file's checksum changed during the ${run} (before ${before}…, after ${after}…). Please tell us — this should never happen.`;
}

// What a screen may say about the original after a `run` ("scan" or
// "export") with this integrity record: "exactly as it was" only when the
// checksum says so; a change is a warning and no claim at all; without a
// checksum, only that nothing was written to it.
export function original_said(integrity, run, many = false) {
  const check = integrity_check(integrity);
  if (check === "verified") return { check, reassurance: REASSURANCE, warning: null };
  if (check === "changed") return { check, reassurance: null, warning: checksum_changed_line(integrity, run) };
  return { check, reassurance: many ? READ_ONLY_REASSURANCE_MANY : READ_ONLY_REASSURANCE, warning: null };
}

// The run's summaries and its apology after a crash say in their own words
// that the originals were not touched; that stands only where the checksum
// verified it.
const RUN_UNTOUCHED = /\s*Your originals? (?:have|has) not been touched\./;

function run_line_for(line, said) {
  return said.check === "verified" ? line : line.replace(RUN_UNTOUCHED, "");
}

// The system's error number stays in the report; the page's sentences
// give its words only.
function without_error_number(text) {
  return as_text(text).replace(/ \(os error \d+\)/g, "");
}

function failure_model(why, integrity) {
  return {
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
  };
}

function table_section(table) {
  const columns = as_list(table.columns).map(as_text);
  const rows = as_list(table.sample_rows).map((row) => as_list(row).map(as_text));
  const total = as_count(table.record_count);
  const title = as_text(table.name) || "Table";
  const records = plural(total, "record", "records");
  if (columns.length === 0) return null;
  if (rows.length === 0) {
    return { title, kind: "list", items: columns, note: `${total} ${records} in this table.` };
  }
  const note =
    rows.length < total ? `Showing the first ${rows.length} of ${total} ${records}` : `All ${total} ${records}.`;
  return { title, kind: "table", columns, rows, note };
}

// The adapter of this product's recovery report. `inputPath` is the page's
// own (lossless) path of the input, when it has one.
export function adapt_report(report, runResult, inputPath = null) {
  const run = as_record(runResult);
  const extra = as_text(run.stderr) + as_text(run.stdout);
  const files = as_list(as_record(report).files).map(as_record);
  if (files.length === 0) return failure_model(friendly_reason(null, extra), []);

  const recovered = files.filter((entry) => entry.status === "recovered");
  if (recovered.length === 0) return failure_model(friendly_reason(files[0], extra), entry_notes(files[0]));

  const notes = recovered.flatMap(entry_notes);
  // A note that the file may be damaged, or that it changed while it was
  // read, is a warning on the screen itself, not a line under "How we
  // checked".
  const warnings = [...changed_file_warnings(report), ...notes.filter(is_damage_note)];
  const tables = recovered.flatMap((entry) => as_list(entry.tables).map(as_record));
  const T = tables.length;
  const F = tables.reduce((sum, table) => sum + as_count(table.field_count), 0);
  const R = tables.reduce((sum, table) => sum + as_count(table.record_count), 0);
  if (R === 0 && F === 0) return failure_model(NOTHING_READ, notes);

  const tablesWord = plural(T, "table", "tables");
  const fieldsWord = plural(F, "field", "fields");
  const recordsWord = plural(R, "record", "records");
  const first = recovered[0];
  const stats = [];
  if (as_text(first.family) !== "") stats.push(`Recognised as: ${as_text(first.family)}`);
  if (as_text(first.creator) !== "") stats.push(`Saved by: ${as_text(first.creator)}`);
  stats.push(`${T} ${tablesWord}, ${F} ${fieldsWord}, ${R} ${recordsWord} read`);

  const artefactPaths = recovered
    .flatMap((entry) => [
      ...as_list(entry.tables).map((table) => as_record(table).csv_path),
      entry.xlsx_path,
      entry.json_path,
      entry.schema_path,
    ])
    .map(as_text)
    .filter((path) => path !== "");

  const who = recovered.length === 1 ? `“${base_name(first.source_path)}”` : `${recovered.length} files`;
  const unread = files.length - recovered.length;
  const headline =
    `Read ${who}: ${R} ${recordsWord} across ${T} ${tablesWord}, ${F} ${fieldsWord}.` +
    (unread > 0 ? ` ${unread} file(s) could not be read — details below.` : "");

  // A report of an export names what it wrote; a preview's predicts it.
  const plan =
    artefactPaths.length > 0
      ? { files: artefactPaths.map((path) => ({ kind: "", name: base_name(path) })), tooLong: [] }
      : export_plan(report, inputPath);
  const exportFiles = plan.files;
  return {
    ok: true,
    headline,
    tallies: [
      { label: tablesWord, value: T, tone: "ok" },
      { label: fieldsWord, value: F, tone: "ok" },
      { label: recordsWord, value: R, tone: "ok" },
    ],
    sections: [{ title: "What's inside", kind: "stats", items: stats }, ...tables.map(table_section).filter(Boolean)],
    integrity: notes.filter((note) => !is_damage_note(note)),
    warnings,
    limitations: recovered.flatMap((entry) => as_list(entry.limitations).map(as_text)),
    exportPreview: artefactPaths.length > 0 ? exportFiles.map((file) => file.name) : shown_export_items(exportFiles),
    exportNames: exportFiles.map((file) => file.name),
    exportWarnings: plan.tooLong.map(too_long_warning),
    exportSources: recovered.length,
    artefactPaths,
    snippetPath: null,
    friendlyError: null,
  };
}

// What the preview says of a source whose exports stop at a name too long
// to save, in place of promising them.
function too_long_warning({ source, saved }) {
  const why =
    saved > 0
      ? `Not all of the export files of “${source}” can be saved: its name is so long that the names of the rest would be too long to save.`
      : `None of the export files of “${source}” can be saved: its name is so long that their names would be too long to save.`;
  return `${why} A copy of the file under a shorter name can be exported in full.`;
}

// The run's notes that a file was opened read-only and left as it was.
const LEFT_AS_IT_WAS_NOTES = ["Your original file was opened read-only and left exactly as it was."];

// An entry's notes; that the file was left as it was cannot stand for a
// file that changed while it was read.
function entry_notes(entry) {
  const notes = as_list(entry.integrity_notes).map(as_text);
  return entry.source_modified === true ? notes.filter((note) => !LEFT_AS_IT_WAS_NOTES.includes(note)) : notes;
}

// A warning for each file of a report that changed while the run read it
// (another program saving to it, say), by name.
export function changed_file_warnings(report) {
  return as_list(as_record(report).files)
    .map(as_record)
    .filter((entry) => entry.source_modified === true)
    .map(
      (entry) =>
        `Heads-up: “${base_name(entry.source_path)}” changed while it was being read — another program may be writing to it. What was read may not match the file as it is now; try again when nothing else has it open.`,
    );
}

// The run's own notes that a file's size does not match its index, in
// preview and in export; any other note, whatever words it holds (a
// creator text, say), stays where it is.
const SIZE_NOTES = [
  "The file's size does not match the block count its own index declares — it may be truncated or re-packed. What was readable is counted above; treat missing records as possible, not as proof they never existed.",
  "The file's size does not match the block count its own index declares — it may be truncated or re-packed. What was readable is recovered above; treat missing records as possible, not as proof they never existed.",
];

function is_damage_note(note) {
  return SIZE_NOTES.includes(note);
}

const ADAPTERS = new Map([["quillory", adapt_report]]);

function parse_report(text) {
  const json = as_text(text);
  if (json.trim() === "") return null;
  try {
    return JSON.parse(json);
  } catch {
    return null;
  }
}

// Throws an Error with the failure text when the manifest names a report
// kind that has no adapter.
export function build_preview_model(manifest, runResult, inputPath = null) {
  const page = as_record(manifest);
  const report = parse_report(as_record(runResult).reportJson);
  const kind = as_text(page.reportKind);
  const adapter = ADAPTERS.get(kind);
  if (!adapter) throw new Error(`no adapter registered for reportKind "${kind}"`);
  const model = adapter(report, runResult, inputPath);
  const line = integrity_line(runResult);
  // A note that the file was left as it was cannot stand under a checksum
  // that changed.
  const changed = integrity_check(as_record(runResult).integrity) === "changed";
  const notes = model.integrity.filter((note) => !(changed && LEFT_AS_IT_WAS_NOTES.includes(note)));
  const integrity = line === null ? notes : [line, ...notes];
  const limitations = [...model.limitations];
  for (const limitation of as_list(page.limitations).map(as_text)) {
    if (!limitations.includes(limitation)) limitations.push(limitation);
  }
  // How many files the preview read: what is said of the originals after
  // it speaks of one or of several.
  const sourceCount = as_list(as_record(report).files).length;
  // Whatever an adapter says of the original, the run's checksum decides.
  let friendlyError = model.friendlyError;
  if (friendlyError) {
    const said = original_said(as_record(runResult).integrity, "scan", sourceCount > 1);
    friendlyError = { ...friendlyError, reassurance: said.reassurance, warning: said.warning };
  }
  // A checksum that changed heads the integrity card as a warning.
  return { ...model, integrity, integrityWarning: changed, limitations, friendlyError, sourceCount };
}

// ---------------------------------------------------------------------------
// Decision logic: dropped names

function accepted_extensions(manifest) {
  return as_list(as_record(manifest).acceptedExtensions).map(without_leading_point);
}

function is_acceptable(manifest, name) {
  const page = as_record(manifest);
  const accepted = accepted_extensions(page);
  if (page.inputMode === "folder" || accepted.length === 0) return true;
  const extension = name_extension(name);
  return accepted.some((candidate) => candidate.toLowerCase() === extension);
}

// Picks the first usable dropped name: { index, note } or { rejection }.
export function choose_dropped(manifest, names) {
  const page = as_record(manifest);
  const all = as_list(names).map(as_text);
  const index = all.findIndex((name) => is_acceptable(page, name));
  if (index >= 0) {
    if (all.length === 1) return { index, note: null };
    const chosen = all[index];
    const extension = name_extension(chosen);
    const which = extension === "" ? "usable" : `.${extension}`;
    return {
      index,
      note: `You dropped ${all.length} files — this one is the ${which} one, so that's the one being used: “${dropped_segment(chosen)}”.`,
    };
  }
  const list = join_with_or(accepted_extensions(page).map((extension) => `.${extension}`));
  const product = as_text(page.productName);
  const offer = `${product} reads ${list} files — drop one of those and it'll open straight away.`;
  if (all.length === 0) {
    return { rejection: `Nothing came through with that drop. ${product} reads ${list} files — try dragging one over again.` };
  }
  if (all.length > 1) return { rejection: `None of those ${all.length} files are ${list} files. ${offer}` };
  const segment = dropped_segment(all[0]);
  const extension = name_extension(all[0]);
  const what =
    extension === ""
      ? `“${segment}” doesn't have a file type this tool recognises.`
      : `“${segment}” is a .${extension} file.`;
  return { rejection: `${what} ${offer}` };
}

// ---------------------------------------------------------------------------
// The input picker and the gallery of a picture proof

export function picker_options(manifest) {
  const page = as_record(manifest);
  const accepted = as_list(page.acceptedExtensions).map(as_text);
  const directory = page.inputMode === "folder";
  const filters =
    page.inputMode === "file" && accepted.length > 0 ? [{ name: "Supported files", extensions: accepted }] : [];
  return { directory, multiple: false, filters };
}

// The export files worth a thumbnail and how many of them to ask for.
export function gallery_request(manifest, model) {
  const proof = as_record(as_record(manifest).visualProof);
  const wanted = as_list(proof.sourceExtensions).map((extension) => without_leading_point(extension).toLowerCase());
  const candidates = as_list(as_record(model).artefactPaths)
    .map(as_text)
    .filter((path) => {
      const extension = name_extension(path);
      return extension !== "" && wanted.includes(extension);
    });
  const maxShown = Math.max(1, Number.isInteger(proof.maxShown) ? proof.maxShown : 8);
  const maxEdge = Number.isInteger(proof.thumbMaxEdge) ? proof.thumbMaxEdge : 240;
  return { paths: candidates.slice(0, maxShown), maxEdge, found: candidates.length };
}

// ---------------------------------------------------------------------------
// Page state and its transitions (pure: each returns the next record)

export function initial_state() {
  return {
    phase: "idle",
    inputPath: null,
    preview: null,
    snippet: null,
    proof: null,
    exportDir: null,
    partialNote: null,
    errorMessage: null,
    dropMessage: null,
    exportIntegrity: null,
    sourceCount: null,
    savedFiles: null,
    failureReasons: null,
    errorTitle: null,
    changedFiles: null,
  };
}

// What a picker gave: a path, or nothing for anything else.
export function picked_path(answer) {
  return typeof answer === "string" && answer !== "" ? answer : null;
}

export function input_chosen(state, path, note = null) {
  return { ...state, phase: "chosen", inputPath: path, dropMessage: note ? { tone: "info", text: note } : null };
}

export function drop_rejected(state, text) {
  return { ...state, dropMessage: { tone: "warn", text } };
}

export function scan_started(state) {
  return { ...state, phase: "scanning", snippet: null, proof: null };
}

export function preview_ready(state, model, snippet, proof) {
  return { ...state, phase: "preview", preview: model, snippet, proof };
}

export function preview_unreadable(state, model) {
  return { ...state, phase: "error", preview: model };
}

// Refusals about where the chosen file is are not the program's fault.
const INPUT_GONE_TITLE = "Sorry — that file isn't there any more, and don't worry, I haven't touched your original.";
const INPUT_PLACE_TITLE =
  "Sorry — that file can't be read from where it is, and don't worry, I haven't touched your original.";

function input_refusal_title(text) {
  if (text.startsWith("The chosen item no longer exists")) return INPUT_GONE_TITLE;
  if (text.includes("is in Quillory's own working folder")) return INPUT_PLACE_TITLE;
  return null;
}

export function preview_failed(state, text) {
  return {
    ...state,
    phase: "error",
    preview: null,
    errorTitle: input_refusal_title(as_text(text)),
    errorMessage: `In plain terms: the rescue tool couldn't start (${without_error_number(text)}).`,
  };
}

export function export_started(state) {
  return { ...state, phase: "exporting" };
}

const NOTHING_SAVED_TITLE = "Sorry — nothing could be saved there, and don't worry, I haven't touched your original.";
// When nothing was saved because no file could be read, the folder is not
// to blame.
const NOT_READ_TITLE = "Sorry — that file couldn't be read, and don't worry, I haven't touched your original.";
const NOT_READ_TITLE_MANY = "Sorry — those files couldn't be read, and don't worry, I haven't touched your originals.";

// The run marks its failures for the command line; a person needs no tag.
function without_error_tag(line) {
  return line.replace(/^error: /, "");
}

// A disk or permission problem is not the program's fault.
function is_disk_or_permission(text) {
  return /no space left on device|disk quota exceeded|permission denied|operation not permitted|read-only file system|file name too long|file too large|not enough room/i.test(
    text,
  );
}

// The causes a person can act on, by the system's words (without its
// number): what to say when the file was one the run saves, and when it was
// a source the run reads.
const SYSTEM_CAUSES = [
  [/^(no space left on device|disk quota exceeded)$/i, "the disk is full", "the disk is full"],
  [/^(permission denied|operation not permitted)$/i, "this folder does not allow saving files in it",
    "you do not have permission to open it"],
  [/^read-only file system$/i, "the disk can only be read, not written to", "the disk can only be read"],
  [/^file name too long$/i, "the name of one of its files would be too long for this disk",
    "its name is too long for this disk"],
  [/^file too large$/i, "one of its files would be larger than this disk allows for a single file",
    "it is larger than this computer can open"],
  [/^no such file or directory$/i, "the folder it was to be saved in is gone", "it is no longer there"],
];

// "12.7 MB", "1 MB", "2.5 GB": one decimal at most, rounded up for what is
// needed and down for what is free, so the sentence stays true.
export function size_words(bytes, round = Math.ceil) {
  const [unit, scale] = bytes >= 1e9 ? ["GB", 1e9] : bytes >= 1e6 ? ["MB", 1e6] : ["KB", 1e3];
  const tenths = round((bytes / scale) * 10) / 10;
  // A no-break space, so the figure and its unit stay on one line.
  return `${Number(tenths.toFixed(1))}\u00A0${unit}`;
}

function free_words(bytes) {
  if (bytes === 0) return "no room left";
  if (bytes < 1e3) return "less than 1\u00A0KB free";
  return `only ${size_words(bytes, Math.floor)} free`;
}

// The run's room check: "<file>: not saved: this export needs at least N
// bytes, but only M bytes are free on the disk that holds <folder>."
const ROOM_CHECK =
  /: not saved: this export needs at least (\d+) bytes, but only (\d+) bytes are free on the disk that holds (.*)\.$/s;

// A failed file operation as the run writes it: "<path>: <system words>
// (os error N)".
function io_failure(error) {
  const match = /^(.*): ([^:]*) \(os error \d+\)$/s.exec(error);
  return match ? { path: match[1], system: match[2] } : null;
}

// Why one file of an export was not saved, in a sentence that names the
// database file and the cause rather than a temporary file's path. Whether
// the failure was in reading or in saving follows from its path: a source
// of the run (any of `sources`) was being read, anything else saved.
export function export_failure_reason(entry, sources = []) {
  const record = as_record(entry);
  const source = base_name(record.source_path) || "A file";
  const error = without_error_tag(as_text(record.error).trim());
  if (error === "") return `${source}: ${friendly_reason(record, "")}`;
  const failed = saved_file_names({ files: [record] }).length > 0 ? "could not be saved in full" : "could not be saved";
  const room = ROOM_CHECK.exec(error);
  if (room) {
    const [, need, free, folder] = room;
    return `${source} ${failed}: there is not enough room — this export needs at least ${size_words(Number(need))}, but the disk that holds ${folder} has ${free_words(Number(free))}.`;
  }
  const notSaved = error.indexOf(": not saved: ");
  if (notSaved >= 0) return `${source} ${failed}: ${without_error_number(error.slice(notSaved + ": not saved: ".length))}`;
  const io = io_failure(error);
  if (io === null) {
    // The reader's own refusals have their plain sentences.
    const friendly = friendly_reason(record, "");
    return `${source}: ${friendly === REASONS.other ? without_error_number(error) : friendly}`;
  }
  const read = names_a_source(io, record, sources);
  const what = read ? "could not be read" : failed;
  for (const [pattern, saving, reading] of SYSTEM_CAUSES) {
    if (pattern.test(io.system)) return `${source} ${what}: ${read ? reading : saving} (${io.system}).`;
  }
  return `${source} ${what} (${io.system}).`;
}

// Whether the system error `io` of an entry is about its source or another
// of the run's `sources`: the file failed in being read, not in being saved.
function names_a_source(io, record, sources) {
  return [as_text(record.source_path), ...sources.map(as_text)].includes(io.path);
}

// The sources a report's entries name.
function source_paths(files) {
  return files.map((entry) => as_text(entry.source_path)).filter((path) => path !== "");
}

// Whether a file of an export failed in being read rather than in being
// saved: its source (or another of the run's `sources`) could not be opened
// or read, or what was read is not a database this tool reads.
function failed_reading(entry, sources) {
  const record = as_record(entry);
  const error = without_error_tag(as_text(record.error).trim());
  const io = io_failure(error);
  if (io !== null) return names_a_source(io, record, sources);
  if (error === "") return true;
  return friendly_reason(record, "") !== REASONS.other;
}

export function export_failure_reasons(report) {
  const files = as_list(as_record(report).files).map(as_record);
  const sources = source_paths(files);
  return files.filter((entry) => entry.status !== "recovered").map((entry) => export_failure_reason(entry, sources));
}

// The names of every file the export wrote, its report's copy last.
export function saved_file_names(report, reportCopy) {
  const paths = as_list(as_record(report).files)
    .map(as_record)
    .flatMap((entry) => [
      ...as_list(entry.tables).map((table) => as_record(table).csv_path),
      entry.xlsx_path,
      entry.json_path,
      entry.schema_path,
    ]);
  return [...paths, reportCopy].map(as_text).filter((path) => path !== "").map(base_name);
}

// The reply of an export run into the folder the user chose.
export function export_replied(state, reply, folder) {
  const run = as_record(reply);
  const code = run.exitCode;
  const report = parse_report(run.reportJson);
  // Without a report of its own, the run had the files the preview read.
  const sourceCount = as_list(as_record(report).files).length || as_count(as_record(state.preview).sourceCount);
  const said = original_said(run.integrity, "export");
  const firstLine = without_error_tag(as_text(run.stderr).split("\n")[0]);
  const runLine = without_error_number(run_line_for(firstLine, said));
  const partialNote = code === 4 ? runLine.trim() || null : null;
  const failureReasons = export_failure_reasons(report);
  if (code !== 0 && code !== 4) {
    const plain = code === 3 || is_disk_or_permission([firstLine, ...failureReasons].join("\n"));
    const files = as_list(as_record(report).files).map(as_record);
    const sources = source_paths(files);
    const failed = files.filter((entry) => entry.status !== "recovered");
    const unread = code === 3 && failed.length > 0 && failed.every((entry) => failed_reading(entry, sources));
    return {
      ...state,
      phase: "error",
      partialNote,
      failureReasons,
      exportIntegrity: run.integrity ?? null,
      sourceCount,
      errorTitle: unread ? (failed.length > 1 ? NOT_READ_TITLE_MANY : NOT_READ_TITLE) : plain ? NOTHING_SAVED_TITLE : null,
      errorMessage: code === 3 ? runLine.trim() : `In plain terms: the export run didn't finish cleanly. ${runLine}`,
    };
  }
  return {
    ...state,
    phase: "done",
    partialNote,
    exportDir: folder,
    exportIntegrity: run.integrity ?? null,
    sourceCount,
    savedFiles: saved_file_names(report, run.reportCopy),
    failureReasons,
    changedFiles: changed_file_warnings(report),
  };
}

// The folder guard's refusal is told by its fixed opening at the very start
// of the text: every other failure of the run command begins with the
// program's own words or quotation mark, never with a path, so no path in a
// failure can pass for the refusal.
export const FOLDER_NOT_EMPTY = "That folder already has something in it (for example “";

export function is_folder_refusal(text) {
  return text.startsWith(FOLDER_NOT_EMPTY);
}

export function overwrite_question(text) {
  return `${text}\n\nSave here anyway? Nothing already in the folder will be replaced.`;
}

// The question is open: the page waits for the answer and runs nothing.
export function overwrite_asked(state) {
  return { ...state, phase: "asking" };
}

export function overwrite_declined(state) {
  return { ...state, phase: "preview", errorMessage: null };
}

export function export_failed(state, text) {
  return {
    ...state,
    phase: "error",
    exportIntegrity: null,
    sourceCount: as_count(as_record(state.preview).sourceCount),
    errorTitle: input_refusal_title(as_text(text)) ?? (is_disk_or_permission(text) ? NOTHING_SAVED_TITLE : null),
    errorMessage: `In plain terms: the export couldn't run (${without_error_number(text)}).`,
  };
}

// ---------------------------------------------------------------------------
// Rendering: each function returns HTML text; every inserted text passes
// through escape_html and every attribute is in double quotes.

const e = escape_html;

function list_items(items) {
  return `<ul class="highlights">${items.map((item) => `<li>${e(item)}</li>`).join("")}</ul>`;
}

// A file or folder name, set apart from the text around it for
// bidirectional display, so that direction controls inside a name (U+202E
// and the like) reorder only the name itself.
function name_html(name) {
  return `<bdi>${e(name)}</bdi>`;
}

function name_items(names, kind = "") {
  return `<ul class="highlights${kind ? ` ${kind}` : ""}">${names.map((name) => `<li>${name_html(name)}</li>`).join("")}</ul>`;
}

// A sentence that holds names, escaped, with each occurrence of the given
// names set apart as name_html does; when none of them occurs, the part
// between the first “ and the last ” is, as the page's own sentences quote
// the one name they hold.
export function sentence_html(text, names = []) {
  const sentence = as_text(text);
  const spans = [];
  const taken = (from, to) => spans.some(([a, b]) => from < b && a < to);
  const known = names.map(as_text).filter((name) => name !== "");
  for (const name of known.sort((a, b) => b.length - a.length)) {
    for (let at = sentence.indexOf(name); at >= 0; at = sentence.indexOf(name, at + name.length)) {
      if (!taken(at, at + name.length)) spans.push([at, at + name.length]);
    }
  }
  if (spans.length === 0) {
    const open = sentence.indexOf("“");
    const close = sentence.lastIndexOf("”");
    if (open >= 0 && close > open + 1) spans.push([open + 1, close]);
  }
  let html = "";
  let at = 0;
  for (const [from, to] of spans.sort((a, b) => a[0] - b[0])) {
    html += e(sentence.slice(at, from)) + name_html(sentence.slice(from, to));
    at = to;
  }
  return html + e(sentence.slice(at));
}

function reset_button(label = "Preview another file") {
  return `<button type="button" class="btn btn-ghost" data-action="reset">${e(label)}</button>`;
}

// The first heading of a screen can take the focus after a redraw.
function screen_heading(text, extra = "") {
  return `<h2 tabindex="-1" data-screen-heading=""${extra}>${text}</h2>`;
}

export function render_header(manifest) {
  const page = as_record(manifest);
  const endorsement = as_text(as_record(page.brand).endorsement) || "by Tollerby";
  const badge = (title, text) =>
    `<span class="safe-badge" title="${e(title)}"><span class="dot" aria-hidden="true"></span>${e(text)}</span>`;
  return (
    `<header class="app-header">` +
    `<div class="app-title">` +
    `<p class="endorsement"><strong>${e(endorsement)}</strong></p>` +
    `<h1>${e(page.productName)}</h1>` +
    `<p class="tagline">${e(page.tagline)}</p>` +
    `</div>` +
    `<div class="badges">` +
    badge("This app only reads your files. Originals are never changed.", "Read-only · originals never changed") +
    badge(
      "Your database is read here on this computer and is never uploaded — no account, no cloud, nothing about it sent anywhere.",
      "Local-only · your file never leaves this computer",
    ) +
    `</div>` +
    `</header>`
  );
}

export function render_footer(manifest) {
  const notice = as_text(as_record(manifest).formatNotice);
  return (
    `<footer class="app-footer">` +
    `<p>${e(
      "Your FileMaker database is read here on this computer and is never uploaded — no account, no cloud, nothing about your records sent anywhere.",
    )}</p>` +
    (notice !== "" ? `<p class="notice">${e(notice)}</p>` : "") +
    `</footer>`
  );
}

export function render_choose(manifest, state) {
  const page = as_record(manifest);
  const inputLabel = as_text(page.inputLabel);
  const zoneLabel = `${inputLabel || "Choose input"} — press Enter to browse, or drag a file here`;
  const inside = state.inputPath
    ? `<p class="chosen" id="chosen-path">${name_html(state.inputPath)}</p>` +
      `<p class="hint">${e("Drag in another, or click to choose a different one.")}</p>`
    : `<p class="icon" aria-hidden="true">\u{1F4C1}</p>` +
      `<p><strong>${e(inputLabel || "Choose a file")}</strong></p>` +
      `<p class="hint">${e("Drag one in, or click to browse.")}</p>` +
      `<p class="hint">${e(page.inputHint)}</p>`;
  const message = state.dropMessage
    ? `<p class="drop-msg ${e(state.dropMessage.tone)}">${sentence_html(state.dropMessage.text)}</p>`
    : "";
  return (
    `<section class="card">` +
    `<p class="step-label">Step 1</p>` +
    `<h2>${e(inputLabel || "Choose what to look inside")}</h2>` +
    `<div id="dropzone" class="dropzone${state.inputPath ? " has-input" : ""}" role="button" tabindex="0"` +
    ` aria-label="${e(zoneLabel)}" aria-describedby="${state.inputPath ? "chosen-path " : ""}drop-msg">${inside}</div>` +
    `<div id="drop-msg" class="drop-msg-region" role="status" aria-live="polite">${message}</div>` +
    `<div class="actions">` +
    `<button type="button" id="scan-btn" class="btn btn-primary"${state.inputPath ? "" : ' disabled=""'}>${e(
      "See what's recoverable",
    )}</button>` +
    `</div>` +
    `<p class="hint">${e(
      "The preview reads your file and shows you exactly what's inside. Nothing is exported and nothing is changed until you say so.",
    )}</p>` +
    `</section>`
  );
}

export function render_busy(state) {
  const step = state.phase === "exporting" ? "Step 4 · Exporting" : "Step 2";
  return (
    `<section class="card busy-card" aria-live="polite">` +
    `<p class="step-label">${e(step)}</p>` +
    screen_heading(
      `<span class="spinner" role="status" aria-label="Working"></span>${e("\u00A0 Reading your file…")}`,
    ) +
    `<p class="hint">Looking inside <strong>${name_html(state.inputPath)}</strong>. ${e(
      "Your original is only ever read — never changed.",
    )}</p>` +
    `</section>`
  );
}

// The most characters a preview cell shows. Laying out one huge unbroken
// value costs the web view far more than its length; the export keeps all.
export const SHOWN_CELL_CHARS = 300;

export function shown_cell(value) {
  const text = as_text(value);
  if (text.length <= SHOWN_CELL_CHARS) return text;
  const cut = text.slice(0, SHOWN_CELL_CHARS);
  // Never half a surrogate pair.
  return `${/[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut}…`;
}

function render_section(section) {
  let body = "";
  if (section.kind === "table") {
    const head = as_list(section.columns).map((column) => `<th scope="col">${e(shown_cell(column))}</th>`).join("");
    const rows = as_list(section.rows)
      .map((row) => `<tr>${as_list(row).map((cell) => `<td>${e(shown_cell(cell))}</td>`).join("")}</tr>`)
      .join("");
    body =
      `<div class="table-wrap" role="region" tabindex="0" aria-label="${e(section.title)}">` +
      `<table><thead><tr>${head}</tr></thead><tbody>${rows}</tbody></table></div>`;
  } else if (section.kind === "list" || section.kind === "stats") {
    body = list_items(as_list(section.items));
  } else if (section.kind === "snippet") {
    body = `<blockquote class="snippet">${e(section.text)}</blockquote>`;
  }
  const note = as_text(section.note) !== "" ? `<p class="hint">${e(section.note)}</p>` : "";
  return `<div class="preview-section"><h3>${e(section.title)}</h3>${body}${note}</div>`;
}

function thumbnail_alt(proof, index, total, thumb) {
  const template =
    as_text(proof.altTemplate) ||
    (proof.kind === "rendered-page"
      ? "A small preview of your recovered document"
      : "Recovered picture {i} of {total} from your file");
  return template
    .replaceAll("{i}", String(index + 1))
    .replaceAll("{total}", String(total))
    .replaceAll("{name}", as_text(thumb.name));
}

export function render_proof(manifest, result) {
  const proof = as_record(as_record(manifest).visualProof);
  const title = `<h3>${e(proof.title)}</h3>`;
  const intro = `<p class="proof-intro">${e(proof.intro)}</p>`;
  if (proof.kind === "data") return `<div class="proof-block proof-data">${title}${intro}</div>`;
  const thumbs = as_list(result?.thumbnails).map(as_record);
  if (thumbs.length === 0) return "";
  const found = Math.max(as_count(result?.found), thumbs.length);
  const figures = thumbs
    .map((thumb, index) => {
      const width = as_count(thumb.width);
      const height = as_count(thumb.height);
      const ratio = width === 0 || height === 0 ? "1 / 1" : `${width} / ${height}`;
      return (
        `<figure class="proof-thumb" style="aspect-ratio: ${e(ratio)}">` +
        `<img src="${e(thumb.dataUrl)}" width="${e(width)}" height="${e(height)}" decoding="async"` +
        ` alt="${e(thumbnail_alt(proof, index, found, thumb))}"></figure>`
      );
    })
    .join("");
  const more = found - thumbs.length;
  const moreLine =
    more > 0 ? `<p class="proof-more">${e(`${more} more ${plural(more, "picture", "pictures")} found in your file.`)}</p>` : "";
  return (
    `<div class="proof-block">${title}${intro}` +
    `<div class="proof-gallery" role="group" aria-label="${e(proof.title)}">${figures}</div>${moreLine}</div>`
  );
}

function export_list_hint(model) {
  const sources = as_count(model.exportSources);
  return sources > 1 ? `Exporting these ${sources} files will write:` : "Exporting this file will write:";
}

// The names an export will write; a long run of one kind is its first and
// last name with how many it stands for.
function export_items(items) {
  const item = (entry) =>
    typeof entry === "object" && entry !== null
      ? `${name_html(entry.first)} … ${name_html(entry.last)} ${e(`(${entry.count} files)`)}`
      : name_html(entry);
  return `<ul class="highlights export-files">${items.map((entry) => `<li>${item(entry)}</li>`).join("")}</ul>`;
}

export function render_preview(manifest, state) {
  const model = as_record(state.preview);
  const integrity = as_list(model.integrity);
  const limitations = as_list(model.limitations);
  const lead = integrity.length === 0;
  // List items, so that a screen reader gets each tally whole ("1 table"):
  // the text of plain spans in a flex box belongs to no object it can read.
  // The list says its role itself, as WebKit drops it for a list without
  // bullets.
  const tallies = as_list(model.tallies)
    .map(
      (tally) =>
        `<li class="tally ${e(tally.tone)}"><span class="n">${e(tally.value)}</span> ` +
        `<span class="lbl">${e(tally.label)}</span></li>`,
    )
    .join("");
  const snippet =
    as_text(state.snippet).trim() !== ""
      ? render_section({ title: "Recovered text (opening lines)", kind: "snippet", text: state.snippet })
      : "";
  const checks = integrity.slice(1).map((item) => `<li>${e(item)}</li>`).join("");
  // A warning never takes the success mark or colour.
  const warned = model.integrityWarning === true;
  const integrityCard = lead
    ? ""
    : `<section class="card integrity-card${warned ? " warn" : ""}">` +
      screen_heading(`<span class="shield" aria-hidden="true">${warned ? "!" : "✓"}</span>${e(integrity[0])}`) +
      (integrity.length > 1
        ? `<div class="checks">` +
          `<button type="button" id="checks-toggle" class="checks-toggle" aria-expanded="false"` +
          ` aria-controls="checks-list">How we checked</button>` +
          `<ul class="highlights" id="checks-list" hidden="">${checks}</ul>` +
          `</div>`
        : "") +
      `</section>`;
  const heading = e("Here's what's in your file");
  return (
    integrityCard +
    `<section class="card preview-card">` +
    `<p class="step-label">Step 2</p>` +
    (lead ? screen_heading(heading) : `<h2>${heading}</h2>`) +
    `<p class="headline">${sentence_html(model.headline)}</p>` +
    warning_notes(model.warnings) +
    `<ul class="tallies" role="list">${tallies}</ul>` +
    as_list(model.sections).map(render_section).join("") +
    render_proof(manifest, state.proof) +
    snippet +
    `<div class="actions">${reset_button()}</div>` +
    `</section>` +
    (limitations.length > 0
      ? `<section class="card"><h2>${e("What this tool can't do yet")}</h2>${list_items(limitations)}</section>`
      : "") +
    `<section class="card export-card">` +
    `<p class="step-label">Step 3</p>` +
    `<h2>Export your recovered data</h2>` +
    `<p class="hint">${e(export_list_hint(model))}</p>` +
    export_items(as_list(model.exportPreview)) +
    warning_notes(model.exportWarnings) +
    `<div class="actions">` +
    `<button type="button" id="export-btn" class="btn btn-gold">Export to a folder…</button>` +
    reset_button() +
    `</div>` +
    `</section>`
  );
}

function failure_reasons(state) {
  const reasons = as_list(state.failureReasons);
  // A reason begins with the name of the file it is about.
  const names = [state.exportDir, state.inputPath, base_name(state.inputPath)];
  return reasons.length > 0
    ? `<ul class="highlights failure-reasons">${reasons.map((reason) => `<li>${sentence_html(reason, names)}</li>`).join("")}</ul>`
    : "";
}

export function render_done(state) {
  const folder = `<br><strong class="folder">${name_html(state.exportDir)}</strong>`;
  // Only a verified check may say the original is untouched.
  const said = original_said(state.exportIntegrity, "export", state.sourceCount > 1);
  const check = said.check;
  const changed = warning_html(said) + warning_notes(state.changedFiles);
  const saved = as_list(state.savedFiles);
  const files = saved.length > 0 ? name_items(saved, "saved-files") : "";
  // A file the report says failed makes the export partial, with or without
  // the run's own line.
  const partial = Boolean(state.partialNote) || as_list(state.failureReasons).length > 0;
  const body = partial
    ? screen_heading(e("Partly exported — some files could not be saved"), ` class="done-banner partial"`) +
      (state.partialNote ? `<p class="hint">${sentence_html(state.partialNote, [state.exportDir, state.inputPath])}</p>` : "") +
      failure_reasons(state) +
      changed +
      // The run's own word on the originals was left out of its line
      // unless the checksum verified it; without a checksum, what is true.
      (check === "none" ? `<p class="hint">${e(said.reassurance)}</p>` : "") +
      `<p class="hint">What was saved is in:${folder}</p>` +
      files
    : screen_heading(
        e(check === "verified" ? "✓ Exported — and your original is still untouched" : "✓ Exported"),
        ` class="done-banner"`,
      ) +
      changed +
      `<p class="hint">Your recovered data was written to:${folder}</p>` +
      files;
  return (
    `<section class="card done-card">${body}` +
    `<div class="actions">` +
    `<button type="button" id="reveal-btn" class="btn btn-primary">Show me the folder</button>` +
    reset_button() +
    `</div>` +
    `</section>`
  );
}

function warning_html(said) {
  return said.warning ? `<p class="warning-note">${e(said.warning)}</p>` : "";
}

// Warnings that may name a file between “ and ”.
function warning_notes(warnings) {
  return as_list(warnings)
    .map((warning) => `<p class="warning-note">${sentence_html(warning)}</p>`)
    .join("");
}

function reassurance_html(text) {
  return as_text(text) !== "" ? `<p><strong class="reassurance">${e(text)}</strong></p>` : "";
}

export function render_error(state) {
  const friendly = state.preview?.friendlyError;
  const said = original_said(state.exportIntegrity, "export", state.sourceCount > 1);
  const alert = friendly
    ? screen_heading(e(friendly.title)) +
      `<p>${e(friendly.why)}</p>` +
      warning_html(as_record(friendly)) +
      reassurance_html(friendly.reassurance)
    : screen_heading(
        e(state.errorTitle || "Sorry — something went wrong on our side, and don't worry, I haven't touched your original."),
      ) +
      `<p>${sentence_html(state.errorMessage || "The scan couldn't finish.", [state.inputPath])}</p>` +
      failure_reasons(state) +
      warning_html(said) +
      reassurance_html(said.reassurance);
  return (
    `<section class="card error-card">` +
    `<div class="friendly-error" role="alert">${alert}</div>` +
    `<div class="actions">${reset_button(friendly ? "Try a different file" : "Start over")}</div>` +
    `</section>`
  );
}

export function render_asking() {
  return (
    `<section class="card asking-card">` +
    `<p class="step-label">Step 3</p>` +
    screen_heading(e("Waiting for your answer…")) +
    `<p class="hint">${e(
      "That folder already has something in it. Answer the question about it to go on — nothing has been saved yet.",
    )}</p>` +
    `</section>`
  );
}

export function render_screen(manifest, state) {
  switch (state.phase) {
    case "asking":
      return render_asking();
    case "scanning":
    case "exporting":
      return render_busy(state);
    case "preview":
      return render_preview(manifest, state);
    case "done":
      return render_done(state);
    case "error":
      return render_error(state);
    default:
      return render_choose(manifest, state);
  }
}

export function render_page(manifest, state) {
  return (
    render_header(manifest) +
    `<main class="app-main" data-phase="${e(state.phase)}"><div class="screen">${render_screen(manifest, state)}</div></main>` +
    render_footer(manifest)
  );
}

// ---------------------------------------------------------------------------
// The page in the window

function set_highlight(zone, on) {
  zone.classList.toggle("drag-over", on);
  if (on) zone.setAttribute("aria-dropeffect", "copy");
  else zone.removeAttribute("aria-dropeffect");
}

// Shows or hides the list under "How we checked". Its state lives only in
// the page, as a collapsed part's would, until the next redraw.
function toggle_checks(button) {
  const list = button.ownerDocument.getElementById(button.getAttribute("aria-controls"));
  const open = button.getAttribute("aria-expanded") !== "true";
  button.setAttribute("aria-expanded", String(open));
  if (list) list.hidden = !open;
}

// Runs the page in `document`, calling the shell through `shell`
// ({ invoke, open, ask, onDragDropEvent }).
export function start_page({ document, window, manifest, shell }) {
  const app = document.getElementById("app");
  let state = initial_state();
  let dialogOpen = false; // a native picker or question is waiting for the user
  let dragDepth = 0; // nested drag enters on the current drop zone

  const zone = () => document.getElementById("dropzone");

  function draw(focus) {
    app.innerHTML = render_page(manifest, state);
    dragDepth = 0;
    attach();
    if (focus) (zone() ?? app.querySelector("[data-screen-heading]"))?.focus();
  }

  function set(next) {
    state = next;
    draw(true);
  }

  async function ask_dialog(call) {
    if (dialogOpen) return undefined;
    dialogOpen = true;
    try {
      return await call();
    } catch {
      return undefined;
    } finally {
      dialogOpen = false;
    }
  }

  async function browse() {
    const path = picked_path(await ask_dialog(() => shell.open(picker_options(manifest))));
    if (path === null || (state.phase !== "idle" && state.phase !== "chosen")) return;
    set(input_chosen(state, path));
  }

  function dropped(paths) {
    if (state.phase !== "idle" && state.phase !== "chosen") return;
    const answer = choose_dropped(manifest, paths);
    set("rejection" in answer ? drop_rejected(state, answer.rejection) : input_chosen(state, paths[answer.index], answer.note));
  }

  async function scan() {
    if (state.phase !== "chosen" || !state.inputPath) return;
    set(scan_started(state));
    let model;
    try {
      const reply = await shell.invoke("run_rescue", {
        inputPath: state.inputPath,
        exportDir: null,
        phase: "preview",
        overwriteConfirmed: false,
      });
      model = build_preview_model(manifest, reply, state.inputPath);
    } catch (failure) {
      set(preview_failed(state, failure_text(failure)));
      return;
    }
    if (!model.ok) {
      set(preview_unreadable(state, model));
      return;
    }
    let snippet = null;
    if (model.snippetPath) {
      try {
        const text = await shell.invoke("read_text_snippet", { path: model.snippetPath, maxChars: 500 });
        snippet = typeof text === "string" ? text : null;
      } catch {
        snippet = null;
      }
    }
    set(preview_ready(state, model, snippet, await gallery(model)));
  }

  async function gallery(model) {
    if (as_record(manifest.visualProof).kind === "data") return null;
    const request = gallery_request(manifest, model);
    if (request.paths.length === 0) return null;
    try {
      const thumbnails = await shell.invoke("make_thumbnails", { paths: request.paths, maxEdge: request.maxEdge });
      return { thumbnails: as_list(thumbnails), found: request.found };
    } catch {
      return { thumbnails: [], found: request.found };
    }
  }

  async function export_to_folder() {
    if (state.phase !== "preview" || !state.inputPath) return;
    const folder = picked_path(await ask_dialog(() => shell.open({ directory: true, multiple: false })));
    if (folder === null || state.phase !== "preview") return;
    await run_export(folder, false);
  }

  async function run_export(folder, consent) {
    set(export_started(state));
    let reply;
    try {
      reply = await shell.invoke("run_rescue", {
        inputPath: state.inputPath,
        exportDir: folder,
        phase: "export",
        overwriteConfirmed: consent,
      });
    } catch (failure) {
      const text = failure_text(failure);
      if (!is_folder_refusal(text)) {
        set(export_failed(state, text));
        return;
      }
      // Nothing is written into a folder that holds files until the user says so.
      set(overwrite_asked(state));
      const yes = (await ask_dialog(() => shell.ask(overwrite_question(text)))) === true;
      if (yes) await run_export(folder, true);
      else set(overwrite_declined(state));
      return;
    }
    set(export_replied(state, reply, folder));
  }

  function reveal() {
    if (!state.exportDir) return;
    Promise.resolve()
      .then(() => shell.invoke("reveal_in_folder", { path: state.exportDir }))
      .catch(() => {});
  }

  function attach() {
    const dropzone = zone();
    if (dropzone) {
      dropzone.addEventListener("click", () => browse());
      dropzone.addEventListener("keydown", (event) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        if (!event.repeat) browse();
      });
      dropzone.addEventListener("dragenter", (event) => {
        event.preventDefault();
        dragDepth += 1;
        set_highlight(dropzone, true);
      });
      dropzone.addEventListener("dragover", (event) => {
        event.preventDefault();
        if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
        set_highlight(dropzone, true);
      });
      dropzone.addEventListener("dragleave", () => {
        dragDepth = Math.max(0, dragDepth - 1);
        if (dragDepth === 0) set_highlight(dropzone, false);
      });
      dropzone.addEventListener("drop", (event) => {
        event.preventDefault();
        dragDepth = 0;
        set_highlight(dropzone, false);
        // Files come through the shell's own drop events; only an empty drop
        // is answered here.
        if ((event.dataTransfer?.files?.length ?? 0) === 0) dropped([]);
      });
    }
    document.getElementById("scan-btn")?.addEventListener("click", () => scan());
    document.getElementById("export-btn")?.addEventListener("click", () => export_to_folder());
    document.getElementById("reveal-btn")?.addEventListener("click", () => reveal());
    document.getElementById("checks-toggle")?.addEventListener("click", (event) => toggle_checks(event.currentTarget));
    for (const button of app.querySelectorAll('[data-action="reset"]')) {
      button.addEventListener("click", () => set(initial_state()));
    }
  }

  function on_shell_drag(event) {
    const dropzone = zone();
    if (!dropzone) return;
    const type = as_record(event).type;
    if (type === "enter" || type === "over") set_highlight(dropzone, true);
    else if (type === "leave") set_highlight(dropzone, false);
    else if (type === "drop") {
      set_highlight(dropzone, false);
      dropped(as_list(event.paths).map(as_text));
    }
  }

  // Nothing dropped outside the zone may be opened or shown by the web view.
  function guard(event) {
    const dropzone = zone();
    if (dropzone && event.target instanceof window.Node && dropzone.contains(event.target)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "none";
  }

  document.title = as_text(manifest.productName);
  const tint = as_text(as_record(manifest.brand).tint);
  if (tint !== "") document.documentElement.style.setProperty("--tint", tint);
  draw(false);
  window.addEventListener("dragover", guard);
  window.addEventListener("drop", guard);
  const warn = (failure) => console.warn(`File drops are not available: ${failure_text(failure)}`);
  try {
    Promise.resolve(shell.onDragDropEvent(on_shell_drag)).catch(warn);
  } catch (failure) {
    warn(failure);
  }
}

function read_manifest(document) {
  try {
    return as_record(JSON.parse(document.getElementById("product-manifest")?.textContent ?? "{}"));
  } catch (failure) {
    console.error(`The page's product manifest is unreadable: ${failure_text(failure)}`);
    return {};
  }
}

// The shell's library is loaded only here, in the window, so that importing
// this module elsewhere touches nothing.
async function start_in_window() {
  const [commands, dialogs, drops] = await Promise.all([
    import("./shell-invoke.js"),
    import("./shell-dialog.js"),
    import("./shell-events.js"),
  ]);
  start_page({
    document,
    window,
    manifest: read_manifest(document),
    shell: {
      invoke: commands.invoke,
      open: dialogs.open,
      ask: dialogs.ask,
      onDragDropEvent: drops.onDragDropEvent,
    },
  });
}

if (typeof document !== "undefined" && document.getElementById("app")) {
  start_in_window().catch((failure) => console.error(`The page could not start: ${failure_text(failure)}`));
}

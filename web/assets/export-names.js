// The names an export will write, predicted from a preview's report with
// the run's own naming, so that the preview promises only what the export
// into an empty folder then writes and the done screen lists.
//
// A report shows a path with U+FFFD for bytes that are not UTF-8; the
// page's own input path keeps them as lone surrogates.

// The name the window gives the copy of the report it keeps beside the
// exports, saved after them.
export const REPORT_COPY_NAME = "recovery-report.json";

// The stem of a source whose name is not text.
const FALLBACK_STEM = "recovered";
const LAST_FREE_NUMBER = 9999;
// A workbook is not written when a table does not fit a worksheet.
const SHEET_COLUMNS = 16384;
const SHEET_ROWS = 1048576; // the header row included

// The longest file name, in bytes, that the disks here take; an export
// whose name is longer is not saved, and neither is any later export of
// the same source.
const LONGEST_NAME_BYTES = 255;
const utf8 = new TextEncoder();

// Groups longer than this are shown as their first and last name.
const LISTED_IN_FULL = 3;

// Reading a report whose shape is not trusted, here and in the page script:
// absent and null read as no text, anything else as its text; a wrong kind
// of value reads as empty.
export function as_text(value) {
  return value == null ? "" : String(value);
}

export function as_list(value) {
  return Array.isArray(value) ? value : [];
}

export function as_record(value) {
  return value !== null && typeof value === "object" ? value : {};
}

export function as_count(value) {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

// The text after the last slash; the whole text without one. Here a
// backslash is a character of a name (as in "Kunden\2019.fp3", from a
// classic Mac), not a separator.
export function base_name(path) {
  const text = as_text(path);
  return text.slice(text.lastIndexOf("/") + 1);
}

// Stem and extension split at the last point; a name without one, or with
// only a leading one, is all stem.
function split_name(name) {
  const point = name.lastIndexOf(".");
  return point <= 0 ? { stem: name, extension: null } : { stem: name.slice(0, point), extension: name.slice(point + 1) };
}

// Whether a name part stands for valid UTF-8: in a lossless path no lone
// surrogate; in a report's shown path no U+FFFD either, as that is all that
// is left of bytes that were not text.
function is_text(part, lossless) {
  return part.isWellFormed() && (lossless || !part.includes("\uFFFD"));
}

// The stem the run names a source's exports with.
export function export_stem(name, { lossless = false } = {}) {
  if (name === "" || name === "." || name === "..") return FALLBACK_STEM;
  const { stem } = split_name(name);
  return is_text(stem, lossless) ? stem : FALLBACK_STEM;
}

// `target` when nothing of that name is taken, else the first free
// "<stem> (N).<ext>" ("<stem> (N)" without extension); when every number is
// taken the save replaces the target.
export function free_name(target, taken) {
  if (!taken.has(target)) return target;
  const { stem, extension } = split_name(target);
  for (let n = 2; n <= LAST_FREE_NUMBER; n++) {
    const candidate = extension === null ? `${stem} (${n})` : `${stem} (${n}).${extension}`;
    if (!taken.has(candidate)) return candidate;
  }
  return target;
}

// The targets of one source, in the order they are saved.
function source_targets(stem, tables) {
  const targets = tables.map((_, i) => ({
    kind: "csv",
    name: tables.length === 1 ? `${stem}.csv` : `${stem}.table${i + 1}.csv`,
  }));
  const filled = tables.filter((table) => as_count(table.field_count) > 0 || as_count(table.record_count) > 0);
  const fits = filled.every(
    (table) => as_count(table.field_count) <= SHEET_COLUMNS && as_count(table.record_count) <= SHEET_ROWS - 1,
  );
  if (filled.length > 0 && fits) targets.push({ kind: "xlsx", name: `${stem}.xlsx` });
  targets.push({ kind: "json", name: `${stem}.json` }, { kind: "schema", name: `${stem}.SCHEMA.txt` });
  return targets;
}

// What an export of the previewed input does in an empty folder: `files`,
// every file it writes, in the order it writes them: each recovered
// source's exports (sources in report order), then the report's copy when
// anything was saved; and `tooLong`, each source (by its name) whose
// exports stop at a name too long to save, with how many were saved before.
// `inputPath` is the page's lossless path of the input; it names a source
// that is the input itself exactly. Each file is { kind, name } with kind
// "csv", "xlsx", "json", "schema" or "report".
export function export_plan(report, inputPath = null) {
  const input = as_text(as_record(report).input);
  const recovered = as_list(as_record(report).files)
    .map(as_record)
    .filter((entry) => entry.status === "recovered");
  const taken = new Set();
  const files = [];
  const tooLong = [];
  // Whether the file was saved: a name too long for the disk is not.
  const save = ({ kind, name }) => {
    const saved = free_name(name, taken);
    if (utf8.encode(saved).length > LONGEST_NAME_BYTES) return false;
    taken.add(saved);
    files.push({ kind, name: saved });
    return true;
  };
  for (const entry of recovered) {
    const source = as_text(entry.source_path);
    const lossless = inputPath != null && input !== "" && source === input;
    const stem = export_stem(base_name(lossless ? inputPath : source), { lossless });
    let saved = 0;
    for (const target of source_targets(stem, as_list(entry.tables).map(as_record))) {
      if (!save(target)) {
        tooLong.push({ source: base_name(source), saved });
        break;
      }
      saved += 1;
    }
  }
  if (files.length > 0) save({ kind: "report", name: REPORT_COPY_NAME });
  return { files, tooLong };
}

const KIND_ORDER = ["csv", "xlsx", "json", "schema", "report"];

// What the preview lists: the files grouped by kind, in write order within
// a kind; a long group is shown as { first, last, count }, a short one name
// by name. For one source this is the write order itself.
export function shown_export_items(files) {
  const items = [];
  for (const kind of KIND_ORDER) {
    const names = files.filter((file) => file.kind === kind).map((file) => file.name);
    if (names.length > LISTED_IN_FULL) {
      items.push({ first: names[0], last: names.at(-1), count: names.length });
    } else {
      items.push(...names);
    }
  }
  return items;
}

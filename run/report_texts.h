/*
 * Declares the report's wording in two forms: functions that build sentences from values, and
 * fixed sentences held as string_view constants. They are grouped by use: first a file that was
 * read, then limitations, then a file that was not recovered. Preview runs and export runs use
 * separate but parallel wordings, so a change to one member of a pair usually needs the same
 * change to the other. Because the constants are inline constexpr, each has a single definition in
 * every translation unit that includes this header.
 */
#pragma once
// Every note, limitation and message that the recovery report shows. The
// page matches some of these word for word, so they change only together
// with it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillory::texts {

// For a file that was read.
std::string family_note(std::string_view family_text);
// Paired with export_count_note: the preview form says the counts were read, and the export form
// says they were recovered.
std::string preview_count_note(std::uint64_t tables, std::uint64_t fields, std::uint64_t records);
std::string export_count_note(std::uint64_t tables, std::uint64_t fields, std::uint64_t records);
inline constexpr std::string_view kCharacterSetNote =
    "Text is decoded from MacRoman (the original character set), so accented letters and "
    "symbols are preserved.";
inline constexpr std::string_view kReadOnlyNote =
    "Your original file was opened read-only and left exactly as it was.";
inline constexpr std::string_view kLookOnlyNote =
    "This was a look, not a recovery: no file has been written anywhere on your computer.";
std::string creator_note(std::string_view creator);
// The preview counterpart of kExportSizeNote. The two differ only in "counted" versus "recovered",
// to match the count note chosen for the run.
inline constexpr std::string_view kPreviewSizeNote =
    "The file's size does not match the block count its own index declares \xE2\x80\x94 it may "
    "be truncated or re-packed. What was readable is counted above; treat missing records as "
    "possible, not as proof they never existed.";
inline constexpr std::string_view kExportSizeNote =
    "The file's size does not match the block count its own index declares \xE2\x80\x94 it may "
    "be truncated or re-packed. What was readable is recovered above; treat missing records as "
    "possible, not as proof they never existed.";
// Takes the names of fields whose type code was not recognised, in the order they should be
// listed.
std::string unknown_type_note(std::span<const std::string> field_names);
inline constexpr std::string_view kExportNote =
    "Exported to CSV, XLSX (one sheet per table), and structured JSON, plus a human-readable "
    "SCHEMA.txt of the table/field layout. The JSON preserves each field's raw stored type "
    "record for audit; values are exported exactly as decoded.";
// A workbook left out for a limit of its format; the other exports are whole.
std::string workbook_not_written_note(std::string_view reason);
// Reasons for it: a table wider or longer than a worksheet.
std::string too_many_columns_reason(std::string_view table_name, std::uint64_t fields);
// The quoted row limit keeps the first worksheet row free for the column headers.
std::string too_many_rows_reason(std::string_view table_name, std::uint64_t records);

// shown is the number of rows in the preview and total is the number of records in the file; the
// text reads "shown of your total".
std::string preview_limitation(std::uint64_t shown, std::uint64_t total);
// kCarryOverLimitation and kScopeLimitation name the same left-out features in different wording;
// only kScopeLimitation also lists the output formats.
inline constexpr std::string_view kCarryOverLimitation =
    "Tables, field names and record values come across. Layouts, scripts, calculations, value "
    "lists, container (media) fields and relationships between tables are database behaviour "
    "and are not carried across.";
inline constexpr std::string_view kScopeLimitation =
    "This release recovers tables, field names/types, and record values to CSV, XLSX, and JSON. "
    "Layouts, scripts, calculations, value lists, container (media) fields, and inter-table "
    "relationships are database *behaviour* and are not carried across.";
// Stated as a limitation because numeric cells are written only for verified number fields whose
// values parse as numbers; every other value stays text.
inline constexpr std::string_view kTextLimitation =
    "Field values are recovered as text; only fields whose type is positively verified as a "
    "number are written as numeric spreadsheet cells (and only when the value parses as a "
    "number). No date/time reformatting is applied \xE2\x80\x94 stored values are exported "
    "verbatim.";

// Why a file was not recovered. `path` is the source as shown to a person.
std::string not_filemaker_message(std::string_view path);
std::string too_short_message(std::string_view path);
std::string no_signature_message(std::string_view path);
// For a file of the newer family, which this release identifies but does not decode.
inline constexpr std::string_view kNewerFamilyMessage =
    "This is a genuine FileMaker 7+ file (.fp7/.fmp12 family). This release fully recovers the "
    "older .fp3/.fp5 (FileMaker Pro 3-6) family; .fp7 and .fmp12 decoding (which uses XOR "
    "obfuscation and SCSU-compressed text) is on the way and is reported honestly rather than "
    "half-recovered.";
inline constexpr std::string_view kNothingReadableMessage =
    "No readable field definitions or records were found in this FileMaker file. It may be "
    "password-protected or encrypted, or too damaged to read; no password was tried and nothing "
    "was modified.";

// The fixed notes and limitations of a file that was not recovered.
inline constexpr std::string_view kOriginalUntouchedNote =
    "Your original file was opened read-only and left exactly as it was.";
inline constexpr std::string_view kNoPasswordNote =
    "No password was tried and nothing was bypassed \xE2\x80\x94 recovery tools in this suite "
    "never crack protection.";
// Reports the same finding as kNothingReadableMessage, and adds what would let the tool try again.
inline constexpr std::string_view kProtectedLimitation =
    "No readable field definitions or records were found: the file may be password-protected or "
    "encrypted, or too damaged to read. If you know a password, opening the file in FileMaker "
    "and removing the password first would let this tool try again.";
inline constexpr std::string_view kNoExportNote = "No export was written for this file.";
// These three short texts are the fixed notes and limitation for a file rejected during
// validation; the writer tests use the same wording.
inline constexpr std::string_view kRejectedInputNote =
    "Malformed or hostile input was rejected without panic.";
inline constexpr std::string_view kOpenedReadOnlyNote =
    "Original source file was opened read-only.";
inline constexpr std::string_view kNoRecoveryLimitation =
    "No recovery attempted after validation failure.";

}  // namespace quillory::texts

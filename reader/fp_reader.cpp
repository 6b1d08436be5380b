/*
 * Reads one file's bytes into a single table. Size, signature and newer-family checks reject
 * first, keeping the creator text when it is known. Filed values then give a field list and,
 * bounded by it, a record list. A file without any named field is rejected as unreadable.
 */
#include "reader/fp_reader.h"

#include <utility>

#include "reader/creator.h"
#include "reader/family.h"
#include "reader/field_list.h"
#include "reader/payload_source.h"
#include "reader/record_list_build.h"
#include "reader/size_check.h"
#include "reader/value_notes.h"

namespace quillory {

ParseOutcome parse_fp_file(std::span<const std::uint8_t> bytes) {
  using namespace reader;
  if (bytes.size() < kSignatureSize) return ParseRejection{TooShort{}};
  if (!has_filemaker_signature(bytes)) return ParseRejection{NoSignature{}};
  std::optional<std::string> creator = read_creator(bytes);
  if (has_newer_family_marker(bytes)) return ParseRejection{NewerFamily{std::move(creator)}};

  FiledNotes notes = file_values(bytes);
  // source reads through the payloads held in notes, so notes must stay alive while source is
  // used.
  const PayloadSource source(bytes, notes.payloads);
  DbTable table;
  table.fields = build_field_list(source, notes.definitions);
  if (table.fields.empty()) {
    // Records need a field number from 1 to the largest field id.
    return ParseRejection{NothingReadable{std::move(creator)}};
  }
  // The definitions are not needed once the fields are copied out, so they are reset before the
  // record list is built.
  notes.definitions = {};
  // The field list is in ascending id, so the last field's index is the largest field number a
  // record value may use.
  table.records = build_record_list(source, notes.regions, table.fields.back().index,
                                    notes.value_bound, notes.text_bound);
  table.name = creator ? "Table (" + *creator + ")" : "Table";

  ParsedFile parsed;
  parsed.tables.push_back(std::move(table));
  parsed.creator = std::move(creator);
  parsed.size_mismatch = has_size_mismatch(bytes);
  return parsed;
}

}  // namespace quillory

#pragma once
// What the reader makes of one file's bytes.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "reader/db_table.h"

namespace quillory {

// A FileMaker Pro 3-6 file from which at least one named field was read.
struct ParsedFile {
  std::vector<DbTable> tables;         // always exactly one table
  std::optional<std::string> creator;  // printable-ASCII creator text from the header
  bool size_mismatch = false;          // length differs from the declared block count

  friend bool operator==(const ParsedFile&, const ParsedFile&) = default;
};

struct TooShort {
  friend bool operator==(const TooShort&, const TooShort&) = default;
};
struct NoSignature {
  friend bool operator==(const NoSignature&, const NoSignature&) = default;
};
// A FileMaker 7+ file: recognised, not read.
struct NewerFamily {
  std::optional<std::string> creator;
  friend bool operator==(const NewerFamily&, const NewerFamily&) = default;
};
// A FileMaker Pro 3-6 file with no field definition and no record.
struct NothingReadable {
  std::optional<std::string> creator;
  friend bool operator==(const NothingReadable&, const NothingReadable&) = default;
};

using ParseRejection = std::variant<TooShort, NoSignature, NewerFamily, NothingReadable>;
using ParseOutcome = std::variant<ParsedFile, ParseRejection>;

}  // namespace quillory

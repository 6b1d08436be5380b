#pragma once
// The reader's entry points: pure functions, no file system, no state.

#include <cstdint>
#include <filesystem>
#include <span>

#include "reader/parse_outcome.h"

namespace quillory {

// True when the path's extension is fp3, fp5, fp7 or fmp12 in any ASCII case.
// Looks at the text only; the file need not exist.
bool is_filemaker_extension(const std::filesystem::path& path);

// Recognises the family of one file's whole content and reads a FileMaker
// Pro 3-6 file into one table. Never fails: damage only shortens what is read.
ParseOutcome parse_fp_file(std::span<const std::uint8_t> bytes);

}  // namespace quillory

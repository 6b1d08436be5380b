#pragma once
// How export files are named: the stem of a name, the free name beside a
// taken one, and the temporary name a file is written under first.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The file name up to its last "." (the whole name when it has no "." or
// only a leading one); "recovered" when there is no file name or that part
// is not valid UTF-8.
std::string export_stem(const std::filesystem::path& path);

// The text after the file name's last ".", or nothing when the name has no
// such "." (or only a leading one) or that text is not valid UTF-8.
std::optional<std::string> export_extension(const std::filesystem::path& path);

// The folder a file at `path` lies in: its parent, or "." when it has none.
std::filesystem::path folder_of(const std::filesystem::path& path);

// "<stem> (n).<ext>", or "<stem> (n)" without extension, in the target's folder.
std::filesystem::path numbered_name(const std::filesystem::path& target, unsigned n);

// ".<name>.<tag>.partial" beside `final_path`, the tag telling apart the
// files of different runs; ".export.<tag>.partial" when the name is not
// valid UTF-8 or too long to carry the rest.
std::filesystem::path private_partial_path(const std::filesystem::path& final_path,
                                           std::string_view tag);

}  // namespace quillory

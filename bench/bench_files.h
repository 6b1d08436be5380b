#pragma once
// The ~200 MB files the benchmarks read: one shaped like a real database and
// hostile ones of the same size. Written once into a data folder and reused.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillory::bench {

struct BenchFile {
  std::string label;
  std::filesystem::path path;
};

// 20 fields of text and number kinds, 740,000 records, some values in
// pieces, payload blocks in shuffled chain order.
std::filesystem::path benign_file(const std::filesystem::path& dir);
// The benign file and the hostile shapes, generated when missing.
std::vector<BenchFile> all_files(const std::filesystem::path& dir);

std::vector<std::uint8_t> read_whole(const std::filesystem::path& path);
// Peak resident memory of this process so far, in bytes.
std::uint64_t peak_rss_bytes();

}  // namespace quillory::bench

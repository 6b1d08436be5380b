/*
 * Builds the roughly 200 MB benchmark input files on disk, writes each one only when it is
 * missing, and reads them back. make_benign describes a realistic table and hands it to the
 * fixture builder. The hostile shapes go through hostile_file instead, where a lambda fills one
 * payload per block and frame lays the payloads out in fixed 1024-byte blocks. An existing file is
 * reused as it is, so changing a generator takes effect only after its file is deleted.
 */
#include "bench/bench_files.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <random>

#include "tools/fixture_builder.h"

namespace quillory::bench {
namespace {

// With 1024-byte blocks this makes 204,800 blocks. hostile_file subtracts 4: the three header
// blocks and the field-definitions block. So each hostile file comes to exactly this many bytes.
constexpr std::size_t kTargetBytes = 200u * 1024 * 1024;
constexpr std::size_t kBlock = 1024;
// frame writes each payload from offset 14 of its block, so 14 + 1010 fills the 1024 bytes
// exactly.
constexpr std::size_t kRoom = 1010;

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> make_benign() {
  fixture::TableFileSpec layout;
  layout.creator = "Pro 5.0";
  for (std::uint32_t f = 1; f <= 20; ++f) {
    const bool number = f % 3 == 0;
    layout.fields.push_back({f, (number ? "Amount " : "Column ") + std::to_string(f),
                           static_cast<std::uint8_t>(number ? 2 : 1)});
  }
  std::mt19937_64 rng(7);
  const char* words[] = {"Smith", "Oslo", "Garden", "Lynch, M.D.", "Road 12", "Kenya",
                         "Aphididae", "quarterly", "Mr. Roy B.", "note \"x\""};
  const std::uint32_t records = 740'000;
  layout.records.reserve(records);
  for (std::uint32_t r = 0; r < records; ++r) {
    fixture::RecordSpec rec;
    rec.rid = 0xC000 + r;  // ids beyond the one- and two-byte push forms
    for (std::uint32_t f = 1; f <= 20; ++f) {
      std::string v;
      if (f % 3 == 0) {
        v = std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100);
      } else {
        v = words[rng() % 10];
        v += ' ';
        v += std::to_string(rng() % 10000);
      }
      // Every fiftieth record (14,800 of the 740,000) gets 60 more bytes, which takes it past the
      // piece_threshold of 40 set below.
      if (f == 20 && r % 50 == 0) v.append(60, 'x');  // long enough to go in pieces
      rec.values.emplace_back(f, std::move(v));
    }
    layout.records.push_back(std::move(rec));
  }
  layout.piece_threshold = 40;
  layout.shuffle_seed = 11;
  return fixture::build_table_file(layout);
}

// Blocks 0-2 empty apart from the signature; blocks from 3 on chained in order.
std::vector<std::uint8_t> frame(const std::vector<std::vector<std::uint8_t>>& payloads) {
  static const std::uint8_t signature[15] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
                                             0x00, 0x05, 0x00, 0x02, 0x00, 0x02, 0xC0};
  // Zero-filled, so the header blocks and the unused tail of each block stay zero.
  std::vector<std::uint8_t> out((3 + payloads.size()) * kBlock, 0);
  std::copy(std::begin(signature), std::end(signature), out.begin());
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    std::uint8_t* b = out.data() + (3 + i) * kBlock;
    // The last payload's block stores a link of 0, which ends the chain.
    const std::uint32_t link = i + 1 < payloads.size() ? static_cast<std::uint32_t>(3 + i) : 0;
    // The link is stored big-endian in bytes 6 to 9.
    b[6] = link >> 24; b[7] = link >> 16; b[8] = link >> 8; b[9] = link & 0xFF;
    // A payload longer than kRoom is cut to fit. Its length goes big-endian into bytes 12 and 13.
    const std::size_t n = std::min(payloads[i].size(), kRoom);
    b[12] = static_cast<std::uint8_t>(n >> 8); b[13] = n & 0xFF;
    std::copy_n(payloads[i].begin(), n, b + 14);
  }
  return out;
}

std::vector<std::uint8_t> field_definitions_payload() {
  std::vector<std::uint8_t> p = {0xC1, 0x03, 0xC1, 0x05};
  for (std::uint8_t f = 1; f <= 60; ++f) {
    p.insert(p.end(), {0xC1, f, 0x41, 0x01, 'F', 0x42, 0x02, 0x00, 0x01, 0xC0});
  }
  return p;
}

// Every block after the field definitions holds one payload that starts
// under [5] and that `fill` completes; `id` runs on across blocks.
template <class Fill>
std::vector<std::uint8_t> hostile_file(Fill fill) {
  std::vector<std::vector<std::uint8_t>> payloads{field_definitions_payload()};
  const std::size_t blocks = kTargetBytes / kBlock - 4;
  std::uint32_t id = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::vector<std::uint8_t> p = {0xC1, 0x05};
    // id is passed by reference, so the numbering runs on from block to block rather than
    // restarting.
    fill(p, id);
    payloads.push_back(std::move(p));
  }
  return frame(payloads);
}

void push_three_byte_id(std::vector<std::uint8_t>& p, std::uint32_t& id) {
  // Wraps at 0x400000, so ids repeat after 4,194,304 records.
  const std::uint32_t v = id++ % 0x400000;
  p.insert(p.end(), {0xC3, static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v)});
}

// Hundreds of pushes per block with a value filed after each: thousands of
// distinct deep paths, of which only a few can matter.
std::vector<std::uint8_t> make_deep_paths() {
  return hostile_file([](std::vector<std::uint8_t>& p, std::uint32_t& id) {
    // Each pass adds 7 bytes. The bound allows a pass only while the size is at most 1002, so a
    // payload peaks at 1009 and frame never has to cut it.
    while (p.size() + 8 <= kRoom) {
      // v runs from 0x80 to 0x807F. Its high byte is then OR-ed with 0x80.
      const std::uint32_t v = 0x80 + (id++ % 0x8000);
      p.insert(p.end(), {0xC2, static_cast<std::uint8_t>(0x80 | (v >> 8)), static_cast<std::uint8_t>(v),
                         0x41, 0x02, 'a', 'b'});
    }
  });
}

// As many distinct records with one short empty value as the push forms allow.
std::vector<std::uint8_t> make_dense_records() {
  return hostile_file([](std::vector<std::uint8_t>& p, std::uint32_t& id) {
    // Each record costs 7 bytes: 4 from push_three_byte_id plus 3.
    while (p.size() + 7 <= kRoom) {
      push_three_byte_id(p, id);
      p.insert(p.end(), {0x41, 0x00, 0xC0});
    }
  });
}

// Records with every short key filed: the most values per input byte.
std::vector<std::uint8_t> make_dense_values() {
  return hostile_file([](std::vector<std::uint8_t>& p, std::uint32_t& id) {
    // Each record costs 125 bytes. Starting from the 2-byte prefix, eight records fit, reaching
    // 1002 bytes. A ninth would fail the bound.
    while (p.size() + 5 + 2 * 60 <= kRoom) {
      push_three_byte_id(p, id);
      for (std::uint8_t k = 1; k <= 60; ++k) p.insert(p.end(), {static_cast<std::uint8_t>(0x40 + k), 0x00});
      p.push_back(0xC0);
    }
  });
}

std::filesystem::path ensure(const std::filesystem::path& dir, const char* name,
                             std::vector<std::uint8_t> (*make)()) {
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  // A file that already exists is reused whatever it contains.
  if (!std::filesystem::exists(path)) {
    std::fprintf(stderr, "generating %s ...\n", path.c_str());
    write_file(path, make());
  }
  return path;
}

}  // namespace

std::filesystem::path benign_file(const std::filesystem::path& dir) {
  return ensure(dir, "benign.fp5", make_benign);
}

std::vector<BenchFile> all_files(const std::filesystem::path& dir) {
  return {{"benign", benign_file(dir)},
          {"hostile_deep_paths", ensure(dir, "hostile-deep-paths.fp5", make_deep_paths)},
          {"hostile_dense_records", ensure(dir, "hostile-dense-records.fp5", make_dense_records)},
          {"hostile_dense_values", ensure(dir, "hostile-dense-values.fp5", make_dense_values)}};
}

std::vector<std::uint8_t> read_whole(const std::filesystem::path& path) {
  // The buffer is sized from the file's current size before the read.
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::uint64_t peak_rss_bytes() {
  // VmHWM belongs to the current program image; ru_maxrss would carry a
  // high-water mark over from before exec.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmHWM is reported in kB. stoull skips the spaces after the key and stops at " kB", and the
    // result is scaled to bytes.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  // 0 when no VmHWM line is found.
  return 0;
}

}  // namespace quillory::bench

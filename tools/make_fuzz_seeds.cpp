// Writes the fuzzer's seed corpus: small files of every family and shape,
// each a valid starting point for mutation.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/fixture_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using quillory::fixture::FieldSpec;
using quillory::fixture::RecordSpec;
using quillory::fixture::TableFileSpec;

// Writes the bytes as one binary file, replacing any file of the same name.
void put(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TableFileSpec small_table() {
  TableFileSpec layout;
  // Index 7 leaves a gap after 2, and rid 300 needs a 3-byte push, so the seeds cover gaps and
  // wider ids.
  layout.fields = {FieldSpec{1, "Name", 1}, FieldSpec{2, "Age", 2}, FieldSpec{7, "Caf\x8E", 0}};
  layout.records = {RecordSpec{1, {{1, "Ann"}, {2, "41"}}},
                  RecordSpec{2, {{1, "Bob, Jr."}, {7, "x\ry"}}},
                  RecordSpec{300, {{2, "1e3"}, {7, std::string(80, 'p')}}}};
  return layout;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <corpus-folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  TableFileSpec layout = small_table();
  put(dir, "table-plain.fp5", quillory::fixture::build_table_file(layout));
  // Each seed below keeps the changes made before it. With threshold 20, the 80-byte value of
  // field 7 is stored in pieces, while the shorter values stay whole.
  layout.creator = "Pro 3.0";
  layout.piece_threshold = 20;
  put(dir, "table-creator-pieces.fp5", quillory::fixture::build_table_file(layout));
  layout.shuffle_seed = 3;
  layout.declare_block_count = false;
  put(dir, "table-shuffled.fp5", quillory::fixture::build_table_file(layout));
  // These records are added to the shuffled, undeclared layout, so the last seed also has a
  // shuffled chain and no declared count.
  for (std::uint32_t r = 1000; r < 1100; ++r) {
    layout.records.push_back(RecordSpec{r, {{1, "row " + std::to_string(r)}, {2, std::to_string(r)}}});
  }
  put(dir, "table-many-blocks.fp5", quillory::fixture::build_table_file(layout));

  Bytes newer = quillory::fixture::build_table_file(small_table());
  const char marker[] = "HBAM7";
  // Copies the five marker characters, without their terminating NUL, into offsets 15 to 19 of an
  // otherwise valid file.
  std::copy(marker, marker + 5, newer.begin() + 15);
  put(dir, "newer-family.fmp12", newer);

  Bytes truncated = quillory::fixture::build_table_file(small_table());
  // Cutting 700 bytes leaves the last block incomplete.
  truncated.resize(truncated.size() - 700);
  put(dir, "truncated.fp5", truncated);

  Bytes looped = quillory::fixture::build_table_file(small_table());
  // Block 3 exists only when the file has at least four blocks. Its link is set big-endian to 2,
  // and since link v names block v + 1, the block then names itself.
  if (looped.size() >= 4 * 1024) {
    looped[3 * 1024 + 6] = 0; looped[3 * 1024 + 7] = 0; looped[3 * 1024 + 8] = 0; looped[3 * 1024 + 9] = 2;
  }
  put(dir, "self-link.fp5", looped);

  // Shapes the builders cannot produce: a 3-byte file and 64 bytes of 0x41 with no signature.
  put(dir, "too-short.fp3", Bytes{0x00, 0x01, 0x00});
  put(dir, "no-signature.fp5", Bytes(64, 0x41));
  return 0;
}

/*
 * Writes a declared count big-endian at offset 2054 of a zeroed input and checks has_size_mismatch
 * against its length, including counts whose byte total exceeds 32 bits, and finds the shortest
 * input that declared_block_count reads.
 */
#include "reader/size_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory::reader {
namespace {

struct SizeCase {
  std::uint32_t declared;
  std::size_t length;
  bool mismatch;
};

class SizeCheckTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeCheckTest, ComparesTheLengthWithTheDeclaredBlocks) {
  std::vector<std::uint8_t> bytes(GetParam().length, 0);
  const std::uint32_t d = GetParam().declared;
  for (int i = 0; i < 4; ++i) bytes[2054 + i] = static_cast<std::uint8_t>(d >> (24 - 8 * i));
  EXPECT_EQ(has_size_mismatch(bytes), GetParam().mismatch);
}

// With 2 declared, only 2 * 1024 + 2048 = 4096 matches, so 4095 and 5000 mismatch; with 1
// declared, 3072 matches.
INSTANTIATE_TEST_SUITE_P(Cases, SizeCheckTest,
                         testing::Values(SizeCase{0, 3072, false}, SizeCase{0, 5000, false},
                                         SizeCase{2, 4096, false}, SizeCase{2, 5000, true},
                                         SizeCase{2, 4095, true}, SizeCase{1, 3072, false},
                                         // d * 1024 + 2048 overflows 32 bits here.
                                         SizeCase{0xFFFFFFFF, 4096, true},
                                         SizeCase{0x00400000, 3072, true}));

TEST(SizeCheckTest, NothingIsDeclaredBeforeTheCountFits) {
  // 2058 is offset 2054 plus the four count bytes, the shortest input that holds them; at 2057 the
  // count reads as 0.
  EXPECT_EQ(declared_block_count(std::vector<std::uint8_t>(2057, 0xFF)), 0u);
  EXPECT_EQ(declared_block_count(std::vector<std::uint8_t>(2058, 0xFF)), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace quillory::reader

/*
 * Checks the order in which walk_blocks reports the blocks of built files. It covers nothing being
 * read when there are too few whole blocks, and the chain from block 3 following links until it
 * stops. It also covers the ascending sweep taking the rest, the step limit splitting the two, and
 * the cut of a payload to its block's room. Append places blocks from block 3 on.
 */
#include "reader/block_walk.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "tools/fixture_builder.h"

namespace quillory::reader {
namespace {

using fixture::Block;
using fixture::FileBuilder;
using Blocks = std::vector<std::size_t>;

// A payload block of `size` bytes, all set to `fill`; the default gives a non-empty payload, which
// the sweep needs.
Block payload(std::uint8_t fill = 0x41, std::size_t size = 4) {
  return Block(std::vector<std::uint8_t>(size, fill));
}

TEST(BlockWalkTest, NoWholeBlockOrTooFewForChainAndSweep) {
  // Under 1024 bytes there is no whole block. At 1024 and 3071 bytes, block 3 does not exist for
  // the chain and the sweep needs at least 3072 bytes, so block 2 is never read.
  for (const std::size_t size : {0u, 1023u, 1024u, 3071u}) {
    std::vector<std::uint8_t> bytes = FileBuilder().place(2, payload()).build();
    bytes.resize(size);
    EXPECT_EQ(walk_blocks(bytes), Blocks{}) << size;
  }
}

TEST(BlockWalkTest, ThreeBlocksGiveOnlyBlockTwoThroughTheSweep) {
  const auto bytes = FileBuilder().place(2, payload()).build();
  ASSERT_EQ(bytes.size(), 3072u);
  EXPECT_EQ(walk_blocks(bytes), Blocks{2});
}

TEST(BlockWalkTest, FourBlocksLetTheChainReadBlockThree) {
  const auto bytes = FileBuilder().append(payload()).build();
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(walk_blocks(bytes), Blocks{3});
}

struct ChainCase {
  const char* name;
  FileBuilder file;
  Blocks expected;
  friend std::ostream& operator<<(std::ostream& os, const ChainCase& c) { return os << c.name; }
};

class ChainTest : public testing::TestWithParam<ChainCase> {};

TEST_P(ChainTest, CollectsInChainOrderThenSweeps) {
  EXPECT_EQ(walk_blocks(GetParam().file.build()), GetParam().expected);
}

// Link v names block v + 1. In Loop, links 4, 3 and 2 lead to blocks 5, 4 and back to the visited
// block 3. In LinkPastTheEnd, 0xFFFFFFFF + 1 is 0x100000000 in 64 bits, which is past the end
// instead of wrapping to 0. Block 6 of UnusableBlockEndsTheChain is marked visited before it ends
// the chain, so it is never swept. A header byte 0 of 2 is not a skip.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ChainTest,
    testing::Values(
        // 3 -> 5 -> 4 -> 3: each once, ending back at 3.
        ChainCase{"Loop",
                  FileBuilder().place(3, payload().with_link(4)).place(5, payload().with_link(3))
                      .place(4, payload().with_link(2)),
                  {3, 5, 4}},
        ChainCase{"SelfLink", FileBuilder().place(3, payload().with_link(2)), {3}},
        // The chain ends at once, the sweep takes the rest in block order.
        ChainCase{"LinkPastTheEnd",
                  FileBuilder().place(3, payload().with_link(0xFFFFFFFF)).place(5, payload())
                      .place(4, payload()),
                  {3, 4, 5}},
        ChainCase{"LinkZero", FileBuilder().place(3, payload().with_link(0)).place(4, payload()),
                  {3, 4}},
        // Header byte 0 = 1: not collected, still followed, and not swept.
        ChainCase{"SkippedPayloadStillLinks",
                  FileBuilder().place(3, payload().with_headers(1, 0).with_link(4))
                      .place(5, payload()).place(4, payload()),
                  {5, 4}},
        // Header byte 1 != 0 ends the chain; blocks after it are swept.
        ChainCase{"UnusableBlockEndsTheChain",
                  FileBuilder().place(3, payload().with_link(5)).place(6, payload().with_headers(0, 7).with_link(4))
                      .place(5, payload()).place(4, payload()),
                  {3, 4, 5}},
        // An empty payload counts in the chain; the sweep passes over one.
        ChainCase{"EmptyPayloadInTheChainButNotInTheSweep",
                  FileBuilder().place(3, payload(0x41, 0).with_link(0)).place(4, payload(0x41, 0))
                      .place(5, payload()),
                  {3, 5}},
        ChainCase{"SweepSkipsUnusableAndSkippedBlocks",
                  FileBuilder().place(3, payload().with_link(0)).place(4, payload().with_headers(1, 0))
                      .place(5, payload().with_headers(0, 1)).place(6, payload().with_headers(2, 0)),
                  {3, 6}},
        ChainCase{"BlockTwoThroughTheSweep",
                  FileBuilder().place(2, payload()).place(3, payload().with_link(3))
                      .place(4, payload().with_link(0)),
                  {3, 4, 2}},
        ChainCase{"ChainMayVisitBlockTwo",
                  FileBuilder().place(2, payload()).place(3, payload().with_link(1))
                      .place(4, payload()),
                  {3, 2, 4}},
        ChainCase{"AppendedBlocksFormTheChain",
                  FileBuilder().append(payload()).append(payload()).append(payload()),
                  {3, 4, 5}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(BlockWalkTest, ChainStopsAfterTheStepLimitAndTheSweepTakesTheRest) {
  // Blocks 3..9 chained in order; with a limit of 4 steps the chain reads
  // 3..6 and the sweep finds 7..9.
  FileBuilder file;
  for (int i = 0; i < 7; ++i) file.append(payload());
  EXPECT_EQ(walk_blocks(file.build(), 4), (Blocks{3, 4, 5, 6, 7, 8, 9}));
  // A chain in reverse block order shows the difference.
  FileBuilder reverse;
  reverse.place(3, payload().with_link(8));
  // Link b - 2 names block b - 1, so block 9 leads to 8 and each block down to 5 leads to the one
  // below it, ending at 4, whose link 0 stops the chain.
  for (std::size_t b = 9; b > 4; --b) reverse.place(b, payload().with_link(static_cast<std::uint32_t>(b - 2)));
  reverse.place(4, payload().with_link(0));
  EXPECT_EQ(walk_blocks(reverse.build()), (Blocks{3, 9, 8, 7, 6, 5, 4}));
  // With three steps the chain reads 3, 9 and 8; the sweep then finds 4 to 7 in ascending order.
  EXPECT_EQ(walk_blocks(reverse.build(), 3), (Blocks{3, 9, 8, 4, 5, 6, 7}));
}

TEST(BlockWalkTest, PayloadIsCutToTheRoomOfTheBlock) {
  const std::vector<std::uint8_t> full(1010, 0x41);
  // 1010 is the room of a block (1024 - 14); any larger header length, up to the largest 16-bit
  // value, is cut to it.
  for (const std::uint16_t length : {std::uint16_t{1010}, std::uint16_t{1011}, std::uint16_t{0xFFFF}}) {
    const auto bytes = FileBuilder().append(Block(full).with_length(length)).build();
    EXPECT_EQ(block_payload(bytes, 3).size(), 1010u) << length;
    // The payload starts at byte 3 * 1024 + 14 = 3086 of the file.
    EXPECT_EQ(block_payload(bytes, 3).data(), bytes.data() + 3 * 1024 + 14);
  }
  const auto bytes = FileBuilder().append(Block(full).with_length(7)).build();
  EXPECT_EQ(block_payload(bytes, 3).size(), 7u);
}

TEST(BlockWalkTest, TrailingPartialBlockIsNeverRead) {
  // 4096 + 1023 = 5119 bytes gives 5119 / 1024 = 4 whole blocks, so the partial fifth is never
  // read.
  const auto bytes = FileBuilder().append(payload()).trailing(std::vector<std::uint8_t>(1023, 0x41)).build();
  EXPECT_EQ(walk_blocks(bytes), Blocks{3});
}

}  // namespace
}  // namespace quillory::reader

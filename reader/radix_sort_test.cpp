#include "reader/radix_sort.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <random>
#include <vector>

#include "reader/value_notes.h"

namespace quillory::reader {
namespace {

struct SortCase {
  const char* name;
  std::size_t count;
  std::uint64_t mask;  // keeps keys to few distinct values or few buckets
  friend std::ostream& operator<<(std::ostream& os, const SortCase& c) { return os << c.name; }
};

class RadixSortTest : public testing::TestWithParam<SortCase> {};

TEST_P(RadixSortTest, SortsLikeStdSort) {
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> items(GetParam().count);
  for (auto& item : items) item = random() & GetParam().mask;
  std::vector<std::uint64_t> expected = items;
  std::ranges::sort(expected);
  radix_sort_u64(items);
  EXPECT_EQ(items, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RadixSortTest,
    testing::Values(SortCase{"Empty", 0, ~0ULL}, SortCase{"Small", 20, ~0ULL},
                    SortCase{"Wide", 50000, ~0ULL},
                    SortCase{"ManyDuplicates", 50000, 0xF000000000000003ULL},
                    SortCase{"AllEqual", 5000, 0},
                    SortCase{"OnlyLowBytesDiffer", 50000, 0xFFFFULL},
                    SortCase{"OneHugeTopBucket", 50000, 0x00FF00FF00FF00FFULL}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(RadixSortTest, PieceNotesSortByRecordFieldAndPlace) {
  std::mt19937_64 random(11);
  std::vector<PieceNote> notes;
  for (int i = 0; i < 30000; ++i) {
    notes.push_back(PieceNote::make(static_cast<std::uint32_t>(random() % 50),
                                    static_cast<std::uint32_t>(random() % kDenseWideId + 1),
                                    random() & kPlaceMask));
  }
  notes.push_back(PieceNote::make(kDenseWideId, kDenseWideId, kPlaceMask));
  notes.push_back(PieceNote::make(0, 1, 0));
  std::vector<PieceNote> expected = notes;
  std::sort(expected.begin(), expected.end());
  sort_notes(notes);
  EXPECT_EQ(notes, expected);
  EXPECT_EQ(expected.back().field(), kDenseWideId);
  EXPECT_EQ(expected.back().place(), kPlaceMask);
}

}  // namespace
}  // namespace quillory::reader

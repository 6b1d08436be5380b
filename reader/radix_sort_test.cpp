/*
 * Checks radix_sort_u64 against std::ranges::sort on inputs shaped to reach each path of the sort:
 * no items, fewer than the insertion limit, wide random keys, few distinct values, all equal, and
 * keys that share their top bytes. A second test checks that sort_notes orders notes by id first,
 * then by place.
 */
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
  // ANDed with each random key: 0 makes every key 0, and 0xFFFF leaves only the last two bytes
  // free, so the six higher levels each find one bucket and are skipped.
  std::uint64_t mask;  // keeps keys to few distinct values or few buckets
  friend std::ostream& operator<<(std::ostream& os, const SortCase& c) { return os << c.name; }
};

class RadixSortTest : public testing::TestWithParam<SortCase> {};

TEST_P(RadixSortTest, SortsLikeStdSort) {
  // A fixed seed keeps every run on the same keys, so a failure repeats.
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> items(GetParam().count);
  for (auto& item : items) item = random() & GetParam().mask;
  std::vector<std::uint64_t> expected = items;
  std::ranges::sort(expected);
  radix_sort_u64(items);
  EXPECT_EQ(items, expected);
}

// Small stays at or below the insertion limit of 32, so only insertion sort runs; OneHugeTopBucket
// keeps the top byte 0, so level 0 holds all 50000 keys in one bucket.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RadixSortTest,
    testing::Values(SortCase{"Empty", 0, ~0ULL}, SortCase{"Small", 20, ~0ULL},
                    SortCase{"Wide", 50000, ~0ULL},
                    SortCase{"ManyDuplicates", 50000, 0xF000000000000003ULL},
                    SortCase{"AllEqual", 5000, 0},
                    SortCase{"OnlyLowBytesDiffer", 50000, 0xFFFFULL},
                    SortCase{"OneHugeTopBucket", 50000, 0x00FF00FF00FF00FFULL}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Id 0 comes before 7, and kDenseWideId comes last; within id 7 the ordinal decides before the
// offset, so place_of(2, 1000) precedes place_of(3, 9).
TEST(RadixSortTest, NotesSortByIdThenPlace) {
  std::vector<std::uint64_t> notes = {note_of(kDenseWideId, 0), note_of(7, place_of(3, 9)),
                                      note_of(7, place_of(2, 1000)), note_of(0, place_of(5, 0)),
                                      note_of(7, place_of(2, 4))};
  sort_notes(notes);
  EXPECT_EQ(notes, (std::vector<std::uint64_t>{note_of(0, place_of(5, 0)), note_of(7, place_of(2, 4)),
                                               note_of(7, place_of(2, 1000)), note_of(7, place_of(3, 9)),
                                               note_of(kDenseWideId, 0)}));
  EXPECT_EQ(note_id(notes.back()), kDenseWideId);
  // After sorting, notes[3] is note_of(7, place_of(3, 9)) and notes[2] is note_of(7, place_of(2,
  // 1000)), so ordinal and offset come back out of the packed note unchanged.
  EXPECT_EQ(ordinal_of(note_place(notes[3])), 3u);
  EXPECT_EQ(offset_of(note_place(notes[2])), 1000u);
}

}  // namespace
}  // namespace quillory::reader

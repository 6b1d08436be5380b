#include "exports/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

// The word scan must agree with a plain byte loop wherever the flagged bytes
// stand: inside a word, in the short tail, next to each other, at the ends.
TEST(ByteScan, FindsTheSameFirstByteAsAPlainLoop) {
  const auto mask = [](std::uint64_t word) {
    using namespace byte_scan;
    return less_than(word, 0x20) | equal_to(word, '"') | equal_to(word, 0xC2);
  };
  const auto flagged = [](unsigned char c) { return c < 0x20 || c == '"' || c == 0xC2; };
  // Neighbours chosen to provoke carries and borrows between bytes.
  const unsigned char specials[] = {0x00, 0x01, 0x1F, '"', 0xC2};
  const unsigned char plain[] = {'a', 0x20, 0x21, '#', 0x7F, 0x80, 0xC1, 0xC3, 0xFF};
  for (std::size_t size = 0; size <= 19; ++size) {
    for (const unsigned char filler : plain) {
      for (std::size_t first = 0; first <= size; ++first) {
        for (const unsigned char special : specials) {
          std::string text(size, static_cast<char>(filler));
          if (first < size) text[first] = static_cast<char>(special);
          if (first + 1 < size) text[first + 1] = static_cast<char>(special + 1);
          for (std::size_t from = 0; from <= size; ++from) {
            std::size_t expected = from;
            while (expected < size && !flagged(static_cast<unsigned char>(text[expected]))) ++expected;
            ASSERT_EQ(byte_scan::find_first(text.data(), from, size, mask), expected)
                << "size " << size << " first " << first << " from " << from << " special "
                << int{special} << " filler " << int{filler};
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillory

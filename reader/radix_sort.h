#pragma once
// In-place most-significant-digit radix sort (American flag sort): linear in
// the number of items for the fixed-width keys of the notes, needs no second
// buffer, and does not degrade on one huge bucket as a comparison sort would.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace quillory::reader {

// `digit(item, level)` gives byte `level` of the item's key, level 0 being the
// most significant; `less` compares whole keys. Keys need not be unique.
template <class T, class Digit, class Less>
void radix_sort(std::span<T> items, unsigned levels, const Digit& digit, const Less& less);

namespace radix_detail {

inline constexpr std::size_t kInsertionLimit = 32;

template <class T, class Less>
void insertion_sort(T* a, std::size_t n, const Less& less) {
  for (std::size_t i = 1; i < n; ++i) {
    T v = std::move(a[i]);
    std::size_t j = i;
    for (; j > 0 && less(v, a[j - 1]); --j) a[j] = std::move(a[j - 1]);
    a[j] = std::move(v);
  }
}

template <class T, class Digit, class Less>
void sort_level(T* a, std::size_t n, unsigned level, unsigned levels, const Digit& digit,
                const Less& less) {
  for (;;) {
    if (n <= kInsertionLimit) {
      insertion_sort(a, n, less);
      return;
    }
    if (level >= levels) return;
    std::array<std::size_t, 256> count{};
    for (std::size_t i = 0; i < n; ++i) ++count[digit(a[i], level)];
    if (count[digit(a[0], level)] == n) {  // one bucket holds everything
      ++level;
      continue;
    }
    std::array<std::size_t, 256> next;
    std::array<std::size_t, 256> end;
    std::size_t sum = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      next[b] = sum;
      sum += count[b];
      end[b] = sum;
    }
    for (std::size_t b = 0; b < 256; ++b) {
      while (next[b] < end[b]) {
        T v = std::move(a[next[b]]);
        std::size_t d = digit(v, level);
        while (d != b) {
          std::swap(v, a[next[d]++]);
          d = digit(v, level);
        }
        a[next[b]++] = std::move(v);
      }
    }
    if (level + 1 < levels) {
      std::size_t start = 0;
      for (std::size_t b = 0; b < 256; ++b) {
        if (count[b] > 1) sort_level(a + start, count[b], level + 1, levels, digit, less);
        start += count[b];
      }
    }
    return;
  }
}

}  // namespace radix_detail

template <class T, class Digit, class Less>
void radix_sort(std::span<T> items, unsigned levels, const Digit& digit, const Less& less) {
  radix_detail::sort_level(items.data(), items.size(), 0, levels, digit, less);
}

// Sorts 64-bit numbers ascending.
inline void radix_sort_u64(std::span<std::uint64_t> items) {
  radix_sort(
      items, 8,
      [](std::uint64_t v, unsigned level) {
        return static_cast<std::size_t>((v >> (56 - 8 * level)) & 0xFF);
      },
      [](std::uint64_t a, std::uint64_t b) { return a < b; });
}

}  // namespace quillory::reader

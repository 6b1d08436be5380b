#pragma once
// Reading the values of a noted stretch back out of the input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "reader/block_walk.h"
#include "reader/prefetch.h"
#include "reader/token_stream.h"
#include "reader/value_notes.h"

namespace quillory::reader {

class PayloadSource {
 public:
  PayloadSource(std::span<const std::uint8_t> bytes, const std::vector<std::uint64_t>& payloads)
      : bytes_(bytes), payloads_(payloads) {}

  // Calls on_value(key, data) for every value of the stretch at `place`.
  template <class OnValue>
  void values_at(std::uint64_t place, OnValue&& on_value) const {
    const std::uint64_t entry = payloads_[ordinal_of(place)];
    const auto payload = bytes_.subspan(
        static_cast<std::size_t>(entry >> 16) * kBlockSize + kPayloadOffset, entry & 0xFFFF);
    for_each_value_from(payload, start_of(place), on_value);
  }

  // Starts loading the stretch at `place`: the rest of its payload.
  void prefetch_at(std::uint64_t place) const {
    const std::uint64_t entry = payloads_[ordinal_of(place)];
    const std::uint8_t* block = bytes_.data() + static_cast<std::size_t>(entry >> 16) * kBlockSize;
    for (std::size_t at = kPayloadOffset + start_of(place); at < kBlockSize; at += 64) {
      prefetch(block + at);
    }
  }

 private:
  std::span<const std::uint8_t> bytes_;
  const std::vector<std::uint64_t>& payloads_;
};

}  // namespace quillory::reader

#pragma once
// Reading the values of a noted stretch back out of the input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "reader/block_walk.h"
#include "reader/token_stream.h"
#include "reader/value_notes.h"

namespace quillory::reader {

class PayloadSource {
 public:
  PayloadSource(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& payload_blocks)
      : bytes_(bytes), payload_blocks_(payload_blocks) {}

  // Calls on_value(key, data) for every value of the stretch at `place`.
  template <class OnValue>
  void values_at(std::uint64_t place, OnValue&& on_value) const {
    const auto payload = block_payload(bytes_, payload_blocks_[ordinal_of(place)]);
    for_each_value_from(payload, start_of(place), on_value);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  const std::vector<std::size_t>& payload_blocks_;
};

}  // namespace quillory::reader

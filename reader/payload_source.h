#pragma once
// Reading noted values back out of the input.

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

  // The payload that holds `place`.
  std::span<const std::uint8_t> payload_of(std::uint64_t place) const {
    const std::uint64_t entry = payloads_[ordinal_of(place)];
    return bytes_.subspan(static_cast<std::size_t>(entry >> 16) * kBlockSize + kPayloadOffset,
                          entry & 0xFFFF);
  }

  // The data of the value token at `place`.
  std::span<const std::uint8_t> value_at(std::uint64_t place) const {
    const auto payload = payload_of(place);
    const Token t = read_token(payload.data(), static_cast<std::uint32_t>(payload.size()),
                               offset_of(place));
    return payload.subspan(t.data, t.size);
  }

  // Starts loading the payload from `place` to its end.
  void prefetch_from(std::uint64_t place) const {
    const std::uint64_t entry = payloads_[ordinal_of(place)];
    const std::uint8_t* block = bytes_.data() + static_cast<std::size_t>(entry >> 16) * kBlockSize;
    for (std::size_t at = kPayloadOffset + offset_of(place); at < kBlockSize; at += 64) {
      prefetch(block + at);
    }
  }

 private:
  std::span<const std::uint8_t> bytes_;
  const std::vector<std::uint64_t>& payloads_;
};

}  // namespace quillory::reader

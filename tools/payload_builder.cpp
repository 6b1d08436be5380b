/*
 * Serializes hand-built token streams for fixtures. PayloadBuilder appends pushes, pops, keyed
 * values and raw bytes to bytes_, and each method returns the builder so calls can chain. The
 * detail helpers write encoded headers into caller buffers. Any input outside their ranges ends in
 * fail, which aborts the process instead of returning an error.
 */
#include <cstdio>
#include <cstdlib>

#include "tools/fixture_builder.h"
#include "tools/token_encoding.h"

namespace quillory::fixture {
namespace detail {

// Reports to stderr and aborts, so a bad fixture stops the run instead of producing a wrong file.
void fail(const char* what) {
  std::fprintf(stderr, "fixture builder: %s\n", what);
  std::abort();
}

// Picks the shortest form: C1 for ids up to 0xFF, C2 up to 0x807F, C3 for 0xC000..0x40BFFF, and C4
// with zero bytes for 0xFFFFFFFF; any other id aborts. `out` needs 5 bytes.
std::size_t encode_push(std::uint32_t id, std::uint8_t* out) {
  if (id <= 0xFF) {
    out[0] = 0xC1;
    out[1] = static_cast<std::uint8_t>(id);
    return 2;
  }
  if (id <= 0x807F) {
    // Biased by 0x80 because smaller ids take the C1 form: id 0x100 gives C2 00 80.
    const std::uint32_t v = id - 0x80;
    out[0] = 0xC2;
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v);
    return 3;
  }
  if (id >= 0xC000 && id <= 0x40BFFF) {
    const std::uint32_t v = id - 0xC000;
    out[0] = 0xC3;
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
    return 4;
  }
  if (id == 0xFFFFFFFF) {
    out[0] = 0xC4;
    out[1] = out[2] = out[3] = out[4] = 0;
    return 5;
  }
  fail("id cannot be pushed");
}

std::size_t encode_short_header(std::uint8_t key, std::size_t length, std::uint8_t* out) {
  if (length > 0xFF) fail("a one-byte length holds at most 255 bytes");
  // Keys below 64 fold into the tag byte (key 2, length 5 gives 42 05); larger keys get an 01
  // escape and their own byte.
  if (key < 64) {
    out[0] = static_cast<std::uint8_t>(0x40 + key);
    out[1] = static_cast<std::uint8_t>(length);
    return 2;
  }
  out[0] = 0x01;
  out[1] = key;
  out[2] = static_cast<std::uint8_t>(length);
  return 3;
}

std::size_t encode_long_header(std::uint8_t key, std::size_t length, std::uint8_t* out) {
  if (length > 0xFFFF) fail("a two-byte length holds at most 65535 bytes");
  std::size_t n = 0;
  out[n++] = 0xFF;
  if (key <= 64) {
    out[n++] = static_cast<std::uint8_t>(0x40 + key);
  } else {
    out[n++] = 0x01;
    out[n++] = key;
  }
  out[n++] = static_cast<std::uint8_t>(length >> 8);
  out[n++] = static_cast<std::uint8_t>(length);
  return n;
}

}  // namespace detail

bool is_pushable_id(std::uint32_t id) {
  // Accepts exactly the ids encode_push accepts, so callers can check an id before pushing it
  // instead of aborting.
  return id <= 0x807F || (id >= 0xC000 && id <= 0x40BFFF) || id == 0xFFFFFFFF;
}

std::uint32_t nth_pushable_id(std::uint32_t n) {
  constexpr std::uint32_t kLow = 0x8080;                          // 0 .. 0x807F
  constexpr std::uint32_t kHigh = 0x40BFFF - 0xC000 + 1;          // 0xC000 .. 0x40BFFF
  if (n < kLow) return n;
  // Counts pushable ids in ascending order: 0x8080 low ids, then 0x400000 from 0xC000, then
  // 0xFFFFFFFF at index 0x408080.
  if (n < kLow + kHigh) return n - kLow + 0xC000;
  if (n == kLow + kHigh) return 0xFFFFFFFF;
  detail::fail("there are only 4,227,201 pushable ids");
}

PayloadBuilder& PayloadBuilder::push(std::uint32_t id) {
  std::uint8_t buf[5];
  const std::size_t n = detail::encode_push(id, buf);
  bytes_.insert(bytes_.end(), buf, buf + n);
  return *this;
}

PayloadBuilder& PayloadBuilder::push_wide(std::uint8_t extra) {
  // Gives tag bytes C4..FE; with extra 4 the bytes equal push(0xFFFFFFFF).
  if (extra < 4 || extra > 62) detail::fail("a wide push has 4 to 62 further bytes");
  bytes_.push_back(static_cast<std::uint8_t>(0xC0 + extra));
  bytes_.insert(bytes_.end(), extra, 0);
  return *this;
}

PayloadBuilder& PayloadBuilder::pop() {
  bytes_.push_back(0xC0);
  return *this;
}

PayloadBuilder& PayloadBuilder::value(std::uint8_t key, std::string_view data) {
  std::uint8_t buf[3];
  const std::size_t n = detail::encode_short_header(key, data.size(), buf);
  bytes_.insert(bytes_.end(), buf, buf + n);
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

PayloadBuilder& PayloadBuilder::long_value(std::uint8_t key, std::string_view data) {
  std::uint8_t buf[5];
  const std::size_t n = detail::encode_long_header(key, data.size(), buf);
  bytes_.insert(bytes_.end(), buf, buf + n);
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

PayloadBuilder& PayloadBuilder::raw(std::initializer_list<std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

PayloadBuilder& PayloadBuilder::raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

}  // namespace quillory::fixture

#include "exports/crc32.h"

#include <array>
#include <cstddef>

namespace quillory {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Sixteen tables, so that one step folds sixteen bytes.
using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Tables make_tables() {
  Tables tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? kPolynomial : 0u);
    tables[0][byte] = crc;
  }
  for (std::size_t t = 1; t < tables.size(); ++t) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t prev = tables[t - 1][byte];
      tables[t][byte] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr Tables kTables = make_tables();

std::uint32_t load_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The inner state (not complemented) after sixteen more bytes.
inline std::uint32_t step16(std::uint32_t state, const unsigned char* p) {
  const std::uint32_t a = load_le32(p) ^ state;
  const std::uint32_t b = load_le32(p + 4);
  const std::uint32_t c = load_le32(p + 8);
  const std::uint32_t d = load_le32(p + 12);
  return kTables[15][a & 0xFF] ^ kTables[14][(a >> 8) & 0xFF] ^ kTables[13][(a >> 16) & 0xFF] ^
         kTables[12][a >> 24] ^ kTables[11][b & 0xFF] ^ kTables[10][(b >> 8) & 0xFF] ^
         kTables[9][(b >> 16) & 0xFF] ^ kTables[8][b >> 24] ^ kTables[7][c & 0xFF] ^
         kTables[6][(c >> 8) & 0xFF] ^ kTables[5][(c >> 16) & 0xFF] ^ kTables[4][c >> 24] ^
         kTables[3][d & 0xFF] ^ kTables[2][(d >> 8) & 0xFF] ^ kTables[1][(d >> 16) & 0xFF] ^
         kTables[0][d >> 24];
}

std::uint32_t update_serial(std::uint32_t crc, const unsigned char* p, std::size_t size) {
  std::uint32_t state = ~crc;
  for (; size >= 16; size -= 16, p += 16) state = step16(state, p);
  for (; size > 0; --size) state = (state >> 8) ^ kTables[0][(state ^ *p++) & 0xFF];
  return ~state;
}

// Polynomial arithmetic modulo the CRC polynomial, bit-reflected: joins the
// CRCs of two pieces into the CRC of both.
std::uint32_t multiply_mod(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1u) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(8 * bytes) modulo the polynomial.
std::uint32_t shift_for(std::size_t bytes) {
  std::uint32_t result = 1u << 31;  // x^0
  std::uint32_t power = 1u << 23;   // x^8
  for (; bytes != 0; bytes >>= 1) {
    if (bytes & 1) result = multiply_mod(power, result);
    power = multiply_mod(power, power);
  }
  return result;
}

std::uint32_t combine(std::uint32_t first, std::uint32_t second, std::size_t second_size) {
  return multiply_mod(shift_for(second_size), first) ^ second;
}

// Below this a single stream is as fast; above it three independent streams
// keep the table lookups of one step from waiting on the step before.
constexpr std::size_t kInterleaveFrom = 3 * 1024;

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size < kInterleaveFrom) return update_serial(crc, p, size);

  const std::size_t block = size / 3 / 16 * 16;
  std::uint32_t s0 = ~crc;
  std::uint32_t s1 = ~0u;
  std::uint32_t s2 = ~0u;
  for (std::size_t i = 0; i < block; i += 16) {
    s0 = step16(s0, p + i);
    s1 = step16(s1, p + block + i);
    s2 = step16(s2, p + 2 * block + i);
  }
  std::uint32_t joined = combine(~s0, ~s1, block);
  joined = combine(joined, ~s2, block);
  return update_serial(joined, p + 3 * block, size - 3 * block);
}

std::uint32_t crc32(std::string_view bytes) { return crc32_update(0, bytes); }

}  // namespace quillory

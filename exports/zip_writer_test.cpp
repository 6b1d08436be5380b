/*
 * Tests the CRC-32 routine against a bit-at-a-time definition, and the ZIP writer by exact bytes,
 * by field offsets, through external readers and at each format limit. Small helpers build
 * expected bytes from hex and read little-endian fields back, so a test can check single fields
 * without parsing the whole archive.
 */
#include "exports/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exports/crc32.h"
#include "exports/test_tools.h"

namespace quillory {
namespace {

// Only digits and lowercase a-f count; spaces and anything else are skipped, so expected archives
// can be grouped by field. Two nibbles make a byte, high one first, and an odd trailing nibble is
// dropped.
std::string from_hex(std::string_view hex) {
  std::string bytes;
  int pending = -1;
  for (const char c : hex) {
    int nibble = -1;
    if (c >= '0' && c <= '9') nibble = c - '0';
    if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
    if (nibble < 0) continue;
    if (pending < 0) {
      pending = nibble;
    } else {
      bytes.push_back(static_cast<char>(pending * 16 + nibble));
      pending = -1;
    }
  }
  return bytes;
}

// Little-endian: the byte at at + 3 is shifted in first, so it ends up highest.
std::uint32_t read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The bit-at-a-time definition, to check the fast one against.
std::uint32_t reference_crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("abc"), 0x352441C2u);
}

// Short lengths, lengths on both sides of the wide vector steps, starts off
// any alignment, and continuation from a CRC in the middle.
TEST(Crc32, MatchesTheDefinitionAtEveryLengthAndSplit) {
  // A fixed linear congruential generator gives the same bytes every run; bits 16 to 23 of each
  // state become one byte.
  std::string data;
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    data.push_back(static_cast<char>(state >> 16));
  }
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 300; length += 7) lengths.push_back(length);
  for (std::size_t length = 3000; length <= 3200; length += 5) lengths.push_back(length);
  for (std::size_t length = 9000; length <= data.size(); length += 997) lengths.push_back(length);
  for (const std::size_t length : lengths) {
    // The start moves by length % 5 bytes to vary alignment, and the length drops by as much so
    // the view stays inside data; length 3003 reads 3000 bytes from offset 3.
    const std::string_view part(data.data() + length % 5, length - length % 5);
    const std::uint32_t expected = reference_crc32(part);
    EXPECT_EQ(crc32(part), expected) << length;
    // The second split is 0 for lengths up to 5000, continuing from the CRC of nothing; for length
    // 9000 the splits fall at 3000 and 4000.
    for (const std::size_t split : {length / 3, length - std::min<std::size_t>(length, 5000)}) {
      EXPECT_EQ(crc32_update(crc32(part.substr(0, split)), part.substr(split)), expected)
          << length << " split at " << split;
    }
  }
}

// A refused archive records a failure and yields an empty string, so the caller's comparisons fail
// instead of the test stopping.
std::string finish(ZipWriter& writer) {
  auto archive = zip_finish(std::move(writer));
  if (!archive) ADD_FAILURE() << zip_error_text(archive.error());
  return archive.value_or("");
}

TEST(ZipWriter, OneEntryArchiveByteForByte) {
  ZipWriter writer;
  zip_add_stored(writer, "a", "abc");
  const std::string expected = from_hex(
      // local header, name, data
      "504b0304 1400 0000 0000 0000 2100 c2412435 03000000 03000000 0100 0000 61 616263"
      // central directory record
      "504b0102 1400 1400 0000 0000 0000 2100 c2412435 03000000 03000000 0100 0000 0000"
      " 0000 0000 00000000 00000000 61"
      // end record: 1 entry, directory of 47 bytes at 34
      "504b0506 0000 0000 0100 0100 2f000000 22000000 0000");
  // 30 header bytes, 1 name byte and 3 data bytes put the directory at 34; its record is 46 + 1 =
  // 47 bytes and the end record 22, for 103.
  ASSERT_EQ(expected.size(), 103u);
  EXPECT_EQ(finish(writer), expected);
}

TEST(ZipWriter, NoEntriesGivesTheEndRecordAlone) {
  ZipWriter writer;
  // With no entries the directory is empty, so it starts at 0 with size 0 and only the 22-byte end
  // record remains.
  EXPECT_EQ(finish(writer), from_hex("504b0506 0000 0000 0000 0000 00000000 00000000 0000"));
}

TEST(ZipWriter, EntriesFollowEachOtherAndTheDirectoryKeepsTheirOrder) {
  ZipWriter writer;
  zip_add_stored(writer, "first.txt", "hello");
  zip_add_stored(writer, "empty", "");
  std::string& out = writer.begin_entry("dir/streamed");
  out.append("part one, ");
  // The checkpoint splits the data, so the CRC checked below must span both parts.
  writer.checkpoint();
  out.append("part two");
  writer.end_entry();
  const std::string archive = finish(writer);

  // Each local header is 30 bytes, followed by the name and the data: 30 + 9 + 5 = 44 for the
  // second entry, and 44 + 30 + 5 = 79 for the third.
  const std::size_t second = 30 + 9 + 5;
  const std::size_t third = second + 30 + 5;
  EXPECT_EQ(read32(archive, second), 0x04034B50u);
  // In the local header the CRC sits at 14, the compressed size at 18 and the uncompressed size at
  // 22.
  EXPECT_EQ(read32(archive, second + 14), 0u);  // CRC of nothing
  EXPECT_EQ(read32(archive, second + 18), 0u);
  EXPECT_EQ(read32(archive, third + 14), crc32("part one, part two"));
  EXPECT_EQ(read32(archive, third + 22), 18u);

  // 79 + 30 + 12 + 18 = 139, where the directory begins.
  const std::size_t directory = third + 30 + 12 + 18;
  const std::size_t end = archive.size() - 22;
  // The end record holds the entry count on this disk at 8 and the directory offset at 16.
  EXPECT_EQ(read32(archive, end + 16), directory);
  EXPECT_EQ(read16(archive, end + 8), 3u);
  const std::vector<std::pair<std::string, std::uint32_t>> listed = {
      {"first.txt", 0}, {"empty", second}, {"dir/streamed", third}};
  std::size_t at = directory;
  for (const auto& [name, offset] : listed) {
    EXPECT_EQ(read32(archive, at), 0x02014B50u);
    // In a directory record the name length is at 28, the local header offset at 42 and the name
    // at 46.
    const std::uint16_t name_length = read16(archive, at + 28);
    EXPECT_EQ(archive.substr(at + 46, name_length), name);
    EXPECT_EQ(read32(archive, at + 42), offset);
    at += 46 + name_length;
  }
  // The last record must end exactly where the 22-byte end record starts.
  EXPECT_EQ(at, end);
}

TEST(ZipWriter, CommonReadersAcceptTheArchive) {
  ZipWriter writer;
  zip_add_stored(writer, "a.txt", "alpha\n");
  zip_add_stored(writer, "empty.bin", "");
  std::string big;
  // The char cast keeps the low byte of i * 7, which the script's % 256 reproduces.
  for (int i = 0; i < 100000; ++i) big.push_back(static_cast<char>(i * 7));
  zip_add_stored(writer, "sub/big.bin", big);
  const testing::ScratchDir dir;
  const std::string path = dir.write("test.zip", finish(writer));

  // Two independent readers: unzip in test mode, and Python's zipfile, which also checks names,
  // method, date and contents.
  const auto unzip = testing::run_command("unzip -t " + path);
  EXPECT_EQ(unzip.exit_code, 0) << unzip.output;

  const auto python = testing::run_python(dir, R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    infos = z.infolist()
    assert [i.filename for i in infos] == ['a.txt', 'empty.bin', 'sub/big.bin'], infos
    for i in infos:
        assert i.compress_type == zipfile.ZIP_STORED, i
        assert i.date_time == (1980, 1, 1, 0, 0, 0), i.date_time
    assert z.read('a.txt') == b'alpha\n'
    assert z.read('empty.bin') == b''
    assert z.read('sub/big.bin') == bytes((i * 7) % 256 for i in range(100000))
)", path);
  EXPECT_EQ(python.exit_code, 0) << python.output;
}

// One writer setup: its limit, its entries as name and data length, and the error expected from
// zip_finish, if any.
struct LimitCase {
  const char* label;
  std::uint64_t max_size_or_offset;
  std::vector<std::pair<std::string, std::size_t>> entries;  // name, data length
  std::optional<ZipError> error;
};

TEST(ZipWriter, RefusesArchivesPastTheFormatLimits) {
  const std::string longest_name(65535, 'n');
  const std::string too_long_name(65536, 'n');
  // With one-byte names each entry takes 31 bytes plus its data before the directory, which is how
  // the starts in the comments below are found.
  const std::vector<LimitCase> cases = {
      {"name of 65,535 bytes", kZipMaxSizeOrOffset, {{longest_name, 1}}, std::nullopt},
      {"name of 65,536 bytes", kZipMaxSizeOrOffset, {{too_long_name, 1}}, ZipError::NameTooLong},
      // One header of 30 + 1 + 69 bytes: the directory starts at 100.
      {"directory start at the limit", 100, {{"a", 69}}, std::nullopt},
      {"directory start past the limit", 99, {{"a", 69}}, ZipError::TooLarge},
      {"one large entry", 99, {{"a", 1000}}, ZipError::TooLarge},
      // Two directory records of 47 bytes: 94 bytes, starting at 62.
      {"directory size at the limit", 94, {{"a", 0}, {"b", 0}}, std::nullopt},
      {"directory size past the limit", 93, {{"a", 0}, {"b", 0}}, ZipError::TooLarge},
  };
  for (const LimitCase& c : cases) {
    // A writer built with only a limit keeps the archive in memory, so limits are checked without
    // a sink.
    ZipWriter writer(c.max_size_or_offset);
    for (const auto& [name, length] : c.entries) zip_add_stored(writer, name, std::string(length, 'd'));
    const auto archive = zip_finish(std::move(writer));
    if (c.error) {
      ASSERT_FALSE(archive.has_value()) << c.label;
      EXPECT_EQ(archive.error(), *c.error) << c.label;
    } else {
      EXPECT_TRUE(archive.has_value()) << c.label;
    }
  }
}

TEST(ZipWriter, StreamingWriterLearnsOfTheSizeLimitAtACheckpoint) {
  ZipWriter writer(1000);
  // The header and name take 34 bytes, so 966 data bytes reach the limit of 1000 exactly, which
  // passes since only a position past it fails; one more byte makes 1001.
  std::string& out = writer.begin_entry("long");  // 34 bytes of header and name
  out.append(966, 'x');
  EXPECT_TRUE(writer.checkpoint());
  out.push_back('x');
  EXPECT_FALSE(writer.checkpoint());
  EXPECT_EQ(writer.error(), ZipError::TooLarge);
}

TEST(ZipWriter, AtMost65535Entries) {
  for (const std::size_t count : {std::size_t{65535}, std::size_t{65536}}) {
    ZipWriter writer;
    // The 65,536th begin_entry sees 65,535 entries already kept and records TooManyEntries.
    for (std::size_t i = 0; i < count; ++i) zip_add_stored(writer, "e", "");
    const auto archive = zip_finish(std::move(writer));
    if (count == 65535) {
      ASSERT_TRUE(archive.has_value());
      // Offset 10 of the end record is the total entry count.
      EXPECT_EQ(read16(*archive, archive->size() - 22 + 10), 65535u);
    } else {
      ASSERT_FALSE(archive.has_value());
      EXPECT_EQ(archive.error(), ZipError::TooManyEntries);
    }
  }
}

TEST(ZipWriter, ErrorTextsNameTheLimit) {
  // Only the TooLarge text is checked in full; the others need only name their limit.
  EXPECT_EQ(zip_error_text(ZipError::TooLarge),
            "the archive is too large for a ZIP archive (4 GiB limit)");
  EXPECT_NE(zip_error_text(ZipError::TooManyEntries).find("65,535"), std::string_view::npos);
  EXPECT_NE(zip_error_text(ZipError::NameTooLong).find("65,535"), std::string_view::npos);
}

}  // namespace
}  // namespace quillory

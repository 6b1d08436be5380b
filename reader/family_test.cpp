/*
 * Checks the extension test on path text alone, and how parse_fp_file sorts files by their first
 * bytes. The outcomes are too short, no signature, the newer family with its creator, or the older
 * family whose blocks are read.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <string>
#include <vector>

#include "reader/fp_reader.h"
#include "tools/fixture_builder.h"

namespace quillory {
namespace {

const std::vector<std::uint8_t> kSignature = {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
                                              0x00, 0x05, 0x00, 0x02, 0x00, 0x02, 0xC0};

struct ExtensionCase {
  const char* path;
  bool expected;
  friend std::ostream& operator<<(std::ostream& os, const ExtensionCase& c) { return os << c.path; }
};

class ExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTest, DecidesFromTheTextOfTheFileName) {
  EXPECT_EQ(is_filemaker_extension(GetParam().path), GetParam().expected) << GetParam().path;
}

// The name is the last component that is neither empty nor ".", so "folder.fp5/" counts and
// "a.fp5/.." does not. A point at index 0 gives no extension, so ".fp5" fails while "..fp5" passes
// with its point at index 1. Bytes outside ASCII never match a letter.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtensionTest,
    testing::Values(ExtensionCase{"a.fp5", true}, ExtensionCase{"A.FP5", true},
                    ExtensionCase{"a.Fp3", true}, ExtensionCase{"a.fp7", true},
                    ExtensionCase{"a.FMP12", true}, ExtensionCase{"dir/x.tar.fp5", true},
                    ExtensionCase{"folder.fp5/", true}, ExtensionCase{"..fp5", true},
                    ExtensionCase{"a.fp4", false}, ExtensionCase{"a.fp", false},
                    ExtensionCase{"a.fmp1", false}, ExtensionCase{"a.fp5.bak", false},
                    ExtensionCase{"fp5", false}, ExtensionCase{".fp5", false},
                    ExtensionCase{"dir/.fp5", false}, ExtensionCase{"a.", false},
                    ExtensionCase{"", false}, ExtensionCase{"/", false},
                    ExtensionCase{"a.fp5/..", false}, ExtensionCase{"a.fp\xC5\xB5", false},
                    ExtensionCase{"a.fmp\xEF\xBC\x91\x32", false}));

// The path is never created; only its text is judged.
TEST(ExtensionTest, FolderNamedLikeADatabaseCounts) {
  const auto folder = std::filesystem::temp_directory_path() / "quillory-not-created.fp5";
  EXPECT_TRUE(is_filemaker_extension(folder));
}

template <class T>
bool rejected_as(const ParseOutcome& outcome) {
  // ParseOutcome holds either a ParsedFile or a ParseRejection, which is itself a variant of
  // reasons.
  const auto* rejection = std::get_if<ParseRejection>(&outcome);
  return rejection != nullptr && std::holds_alternative<T>(*rejection);
}

TEST(RecognitionTest, FewerThanFifteenBytesAreTooShort) {
  for (std::size_t n = 0; n < 15; ++n) {
    const std::vector<std::uint8_t> prefix(kSignature.begin(), kSignature.begin() + n);
    // Both a signature prefix and 0xFF bytes are TooShort, so length is judged before content.
    EXPECT_TRUE(rejected_as<TooShort>(parse_fp_file(prefix))) << n;
    EXPECT_TRUE(rejected_as<TooShort>(parse_fp_file(std::vector<std::uint8_t>(n, 0xFF)))) << n;
  }
}

TEST(RecognitionTest, AnyDifferingSignatureByteMeansNoSignature) {
  // The bare 15-byte signature has no blocks to read.
  EXPECT_TRUE(rejected_as<NothingReadable>(parse_fp_file(kSignature)));
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    std::vector<std::uint8_t> bytes = kSignature;
    // Flipping bit 0x10 of any single byte breaks the match.
    bytes[i] ^= 0x10;
    EXPECT_TRUE(rejected_as<NoSignature>(parse_fp_file(bytes))) << i;
  }
}

std::vector<std::uint8_t> signature_then(std::string_view tail) {
  std::vector<std::uint8_t> bytes = kSignature;
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST(RecognitionTest, MarkerAfterTheSignatureMeansTheNewerFamily) {
  const ParseOutcome newer = parse_fp_file(signature_then("HBAM7"));
  ASSERT_TRUE(rejected_as<NewerFamily>(newer));
  EXPECT_EQ(std::get<NewerFamily>(std::get<ParseRejection>(newer)).creator, std::nullopt);

  // The marker is five exact bytes at offsets 15 to 19. Four of them, or the same letters in lower
  // case, are not the newer family; bytes after the marker do not matter.
  EXPECT_TRUE(rejected_as<NothingReadable>(parse_fp_file(signature_then("HBAM"))));
  EXPECT_TRUE(rejected_as<NothingReadable>(parse_fp_file(signature_then("hbam7"))));
  EXPECT_TRUE(rejected_as<NewerFamily>(parse_fp_file(signature_then("HBAM7 and more"))));
}

TEST(RecognitionTest, NewerFamilyCarriesTheCreatorAndIgnoresTheBlocks) {
  // The blocks hold a readable table, which must not be read.
  fixture::PayloadBuilder payload;
  payload.push(3).push(5).push(1).value(1, "Name");
  std::vector<std::uint8_t> bytes =
      fixture::FileBuilder().creator("Pro 7.0").append(fixture::Block(payload)).build();
  // Writes the marker over bytes 15 to 19 after the builder has laid out the file.
  std::ranges::copy(std::string_view("HBAM7"), bytes.begin() + 15);
  const ParseOutcome outcome = parse_fp_file(bytes);
  ASSERT_TRUE(rejected_as<NewerFamily>(outcome));
  EXPECT_EQ(std::get<NewerFamily>(std::get<ParseRejection>(outcome)).creator, "Pro 7.0");
}

TEST(RecognitionTest, OlderFamilyBelowThreeBlocksIsNeverParsed) {
  fixture::PayloadBuilder payload;
  payload.push(3).push(5).push(1).value(1, "Name");
  // The definition sits in block 2, which only the sweep of a 3072-byte file reads.
  const std::vector<std::uint8_t> whole =
      fixture::FileBuilder().place(2, fixture::Block(payload)).build();
  ASSERT_EQ(whole.size(), 3072u);
  EXPECT_TRUE(std::holds_alternative<ParsedFile>(parse_fp_file(whole)));
  // At 3071 bytes there are two whole blocks and the sweep needs 3072 bytes, so block 2 goes
  // unread.
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 1);
  EXPECT_TRUE(rejected_as<NothingReadable>(parse_fp_file(cut)));
}

}  // namespace
}  // namespace quillory

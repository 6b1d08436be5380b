// The real database files beside the project, and what a correct reader
// makes of each.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "reader/fp_reader.h"

namespace quillory {
namespace {

// Which ParseOutcome alternative a sample must give; no sample here is expected to be TooShort or
// NoSignature.
enum class Expect { kParsed, kNothingReadable, kNewerFamily };

struct SampleCase {
  const char* file;
  std::size_t size;
  Expect outcome;
  const char* creator;
  const char* table_name;
  std::size_t fields;
  std::size_t records;
  // A field with no value in the first record counts as "", as the empty first value of
  // Catalogue.fp5 shows.
  std::vector<std::string> first_values;  // first record, first four fields in field order
  friend std::ostream& operator<<(std::ostream& os, const SampleCase& c) { return os << c.file; }
};

// Shared by both calendars files, whose tables must come out the same.
const std::vector<std::string> kCalendarsFirst = {"Asta V.", "Lynch, M.D.", "Mr. Roy B. Lynch",
                                                   "6 Cambridge Drive"};

class SamplesTest : public testing::TestWithParam<SampleCase> {};

TEST_P(SamplesTest, ReadsAsExpected) {
  const std::filesystem::path dir = QUILLORY_SAMPLES_DIR;
  // With QUILLORY_REQUIRE_SAMPLES set, a missing folder is a failure instead of a skip; FAIL()
  // returns before GTEST_SKIP is reached.
  if (!std::filesystem::is_directory(dir)) {
    if (QUILLORY_REQUIRE_SAMPLES) FAIL() << "samples folder missing: " << dir;
    GTEST_SKIP() << "samples folder missing: " << dir;
  }
  const SampleCase& c = GetParam();
  std::ifstream in(dir / c.file, std::ios::binary);
  ASSERT_TRUE(in) << c.file;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // The length is checked first, so a replaced or truncated sample shows up as itself and not as a
  // wrong parse.
  ASSERT_EQ(bytes.size(), c.size);
  const ParseOutcome outcome = parse_fp_file(bytes);

  // For rejections only the creator text is compared; if the other rejection alternative is held,
  // std::get throws and the test fails.
  if (c.outcome == Expect::kNewerFamily || c.outcome == Expect::kNothingReadable) {
    const auto* rejection = std::get_if<ParseRejection>(&outcome);
    ASSERT_NE(rejection, nullptr);
    const std::optional<std::string> creator =
        c.outcome == Expect::kNewerFamily ? std::get<NewerFamily>(*rejection).creator
                                          : std::get<NothingReadable>(*rejection).creator;
    EXPECT_EQ(creator, c.creator);
    return;
  }
  const auto* parsed = std::get_if<ParsedFile>(&outcome);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->creator, c.creator);
  EXPECT_FALSE(parsed->size_mismatch);
  ASSERT_EQ(parsed->tables.size(), 1u);
  const DbTable& table = parsed->tables.front();
  EXPECT_EQ(table.name, c.table_name);
  EXPECT_EQ(table.fields.size(), c.fields);
  ASSERT_EQ(table.records.size(), c.records);
  // Reading four fields assumes at least four; each parsed sample has 8 or more.
  const DbRecord first = table.records[0];
  std::vector<std::string> first_values;
  for (std::size_t i = 0; i < 4; ++i) {
    first_values.emplace_back(first.values.find(table.fields[i].index).value_or(""));
  }
  EXPECT_EQ(first_values, c.first_values);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SamplesTest,
    testing::Values(
        SampleCase{"Catalogue.fp5", 3847168, Expect::kParsed, "Pro 5.0", "Table (Pro 5.0)", 8, 6586,
                   {"", "Afrosyrphus varipes", "Kenya", "Aphididae"}},
        SampleCase{"calendars.fp3", 23552, Expect::kParsed, "Pro 3.0", "Table (Pro 3.0)", 9, 116,
                   kCalendarsFirst},
        SampleCase{"calendars-unshuffled.fp3", 23552, Expect::kParsed, "Pro 3.0", "Table (Pro 3.0)", 9,
                   116, kCalendarsFirst},
        SampleCase{"government.FP3", 17408, Expect::kParsed, "Pro 3.0", "Table (Pro 3.0)", 11, 2,
                   {"1", "USA", "200,000,000", "Bill Clinton"}},
        SampleCase{"CAKUNITS-unshuffled.FP5", 28672, Expect::kNothingReadable, "Pro 5.0", "", 0, 0, {}},
        SampleCase{"data.fp7", 77824, Expect::kNewerFamily, "Pro 7.0", "", 0, 0, {}},
        SampleCase{"Untitled.fmp12", 229376, Expect::kNewerFamily, "Pro 12.0", "", 0, 0, {}}),
    [](const auto& tc) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "calendars-unshuffled.fp3"
      // becomes "calendars_unshuffled_fp3".
      for (const char ch : std::string(tc.param.file)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(SamplesTest, ShuffledAndUnshuffledCalendarsGiveTheSameTable) {
  const std::filesystem::path dir = QUILLORY_SAMPLES_DIR;
  if (!std::filesystem::is_directory(dir)) {
    if (QUILLORY_REQUIRE_SAMPLES) FAIL() << "samples folder missing: " << dir;
    GTEST_SKIP() << "samples folder missing: " << dir;
  }
  auto read = [&](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return parse_fp_file(bytes);
  };
  // The defaulted == compares the whole outcome: the table with its fields and records, the
  // creator and the size flag.
  EXPECT_EQ(read("calendars.fp3"), read("calendars-unshuffled.fp3"));
}

}  // namespace
}  // namespace quillory

/*
 * Checks run_result_json by comparing whole output strings for several reply shapes, and
 * separately by parsing the output back to confirm that awkward text survives. The parameterized
 * cases pin the exact key order and show that optional keys appear only when set. The round-trip
 * test feeds quotes, backslashes, control characters, CR/LF and non-ASCII text.
 */
#include "shell/run_result.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quillory::shell {
namespace {

// One expected reply: label names the case in test output through PrintTo, result is the input,
// and json is the exact expected string.
struct ReplyCase {
  const char* label;
  RunResult result;
  std::string json;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.label; }

class RunResultJson : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RunResultJson, CompactKeysInDeclaredOrder) {
  EXPECT_EQ(run_result_json(GetParam().result), GetParam().json);
}

// A 64-hex-digit text spliced into the expected strings and used for both digests where a
// comparison passes.
const std::string kDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

INSTANTIATE_TEST_SUITE_P(
    Shapes, RunResultJson,
    ::testing::Values(
        ReplyCase{"compared",
                  {0, "{}", "", "", "/out", IntegrityRecord{"SHA-256", kDigest, kDigest, true, {}}},
                  R"({"exitCode":0,"reportJson":"{}","stderr":"","stdout":"","exportDir":"/out",)"
                  R"("integrity":{"algorithm":"SHA-256","before":")" + kDigest +
                      R"(","after":")" + kDigest + R"(","verified":true}})"},
        ReplyCase{"second digest failed",
                  {4, "", "Saved 1 of 3 files.", "", "", IntegrityRecord{"SHA-256", kDigest, "", false, {}}},
                  R"({"exitCode":4,"reportJson":"","stderr":"Saved 1 of 3 files.","stdout":"",)"
                  R"("exportDir":"","integrity":{"algorithm":"SHA-256","before":")" + kDigest +
                      R"(","after":"","verified":false}})"},
        ReplyCase{"skipped",
                  {1, "", "error: x", "", "",
                   IntegrityRecord{"SHA-256", "", "", false,
                                   "Input is a folder \u2014 per-file checks are done by the tool itself."}},
                  "{\"exitCode\":1,\"reportJson\":\"\",\"stderr\":\"error: x\",\"stdout\":\"\","
                  "\"exportDir\":\"\",\"integrity\":{\"algorithm\":\"SHA-256\",\"before\":\"\","
                  "\"after\":\"\",\"verified\":false,\"skipped\":\"Input is a folder \u2014 per-file "
                  "checks are done by the tool itself.\"}}"},
        ReplyCase{"with the report's copy",
                  {0, "{}", "", "", "/out", IntegrityRecord{"SHA-256", kDigest, kDigest, true, {}},
                   "/out/recovery-report (2).json"},
                  R"({"exitCode":0,"reportJson":"{}","stderr":"","stdout":"","exportDir":"/out",)"
                  R"("integrity":{"algorithm":"SHA-256","before":")" + kDigest +
                      R"(","after":")" + kDigest +
                      R"(","verified":true},"reportCopy":"/out/recovery-report (2).json"})"},
        ReplyCase{"no record, negative code",
                  {-7, "", "", "", "", std::nullopt},
                  R"({"exitCode":-7,"reportJson":"","stderr":"","stdout":"","exportDir":"",)"
                  R"("integrity":null})"}));

TEST(RunResultJson, ReportTextComesBackExactly) {
  // Mixes escaped quotes, backslashes, CR, tab, the control bytes 0x01 and 0x1f and multibyte
  // characters, all of which must come back unchanged after one encode and parse.
  const std::string report =
      "{\n  \"name\": \"a \\\"quoted\\\" \\\\ name\",\r\n\t\"\u00e9\u2014\U0001F600\": \"\x01\x1f\"\n}\n";
  RunResult result{0, report, "line one\nline \"two\"\\", "", "C:\\odd \"dir\"", std::nullopt};
  const std::string json = run_result_json(result);
  // No raw newline may appear, so every newline in the inputs must have been escaped.
  EXPECT_EQ(json.find('\n'), std::string::npos);
  const auto parsed = nlohmann::json::parse(json);
  EXPECT_EQ(parsed.at("reportJson").get<std::string>(), report);
  EXPECT_EQ(parsed.at("stderr").get<std::string>(), result.stderrText);
  EXPECT_EQ(parsed.at("exportDir").get<std::string>(), result.exportDir);
  // Non-ASCII goes through as UTF-8, not as escapes.
  EXPECT_NE(json.find("\u00e9\u2014\U0001F600"), std::string::npos);
}

}  // namespace
}  // namespace quillory::shell

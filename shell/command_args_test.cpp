/*
 * Tests the four argument readers: which fault wins when several keys are wrong, which JSON values
 * each key accepts, and how path strings become bytes. Fault tables are value-parameterised suites
 * that compare the whole ArgsFault, key and message, through its defaulted equality. Number tables
 * put each literal into a fixed JSON frame, so one case decides both whether the value is accepted
 * and the exact value stored. The last tests cover strings that carry lone surrogates, and the
 * final text built from a fault.
 */
#include "shell/command_args.h"

#include <gtest/gtest.h>

namespace quillory::shell {
namespace {

// One malformed call and the exact fault the reader must report for it; the reader's value is
// never looked at.
struct FaultCase {
  const char* json;
  ArgsFault fault;
};

// Lets gtest name a failing case by its JSON text instead of a byte dump.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.json; }

// The expected-type wording shared by every key that takes a string.
const char* kString = "a string";

// Builds an "invalid type" fault; e.g. type_fault("path", "number", kString) gives key path and
// message "invalid type: number, expected a string".
ArgsFault type_fault(const char* key, const char* kind, const char* expected) {
  return {key, std::string("invalid type: ") + kind + ", expected " + expected};
}

class RescueArgsFaults : public ::testing::TestWithParam<FaultCase> {};

// Every case in this table must fail, since error() on a result that holds a value is not a valid
// access.
TEST_P(RescueArgsFaults, FirstFaultInKeyOrder) {
  EXPECT_EQ(read_rescue_args(GetParam().json).error(), GetParam().fault);
}

// Keys are read in the order inputPath, exportDir, phase, overwriteConfirmed, and a later key is
// reached only when the earlier ones read. Key matching is case-sensitive ("inputpath" counts as
// missing). Null is a type fault for a required key. A JSON array or text that is not JSON reports
// the first required key as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RescueArgsFaults,
    ::testing::Values(
        FaultCase{R"({"phase":"preview"})", {"inputPath", "missing field `inputPath`"}},
        FaultCase{R"({})", {"inputPath", "missing field `inputPath`"}},
        FaultCase{R"({"inputpath":"x","phase":"preview"})", {"inputPath", "missing field `inputPath`"}},
        FaultCase{R"({"inputPath":5,"phase":"preview"})", type_fault("inputPath", "number", kString)},
        FaultCase{R"({"inputPath":null,"phase":"preview"})", type_fault("inputPath", "null", kString)},
        FaultCase{R"({"inputPath":"x","exportDir":false})", type_fault("exportDir", "boolean", kString)},
        FaultCase{R"({"inputPath":"x","exportDir":["a"]})", type_fault("exportDir", "array", kString)},
        FaultCase{R"({"inputPath":"x"})", {"phase", "missing field `phase`"}},
        FaultCase{R"({"inputPath":"x","phase":{}})", type_fault("phase", "object", kString)},
        FaultCase{R"({"inputPath":"x","phase":"preview","overwriteConfirmed":"yes"})",
                  type_fault("overwriteConfirmed", "string", "a boolean")},
        FaultCase{R"({"inputPath":"x","phase":"preview","overwriteConfirmed":1})",
                  type_fault("overwriteConfirmed", "number", "a boolean")},
        // Not an object at all: no key is there.
        FaultCase{R"(["x","preview"])", {"inputPath", "missing field `inputPath`"}},
        FaultCase{"not json", {"inputPath", "missing field `inputPath`"}}));

// Absent and null optional keys both give nullopt and false. Empty strings are accepted for
// required keys, an empty exportDir stays a present empty string unlike null, and unknown keys
// such as extra are ignored.
TEST(RescueArgs, OptionalKeysAbsentOrNullAndEmptyTextCountsAsPresent) {
  const auto bare = read_rescue_args(R"({"inputPath":"/a b.fp5","phase":"preview"})").value();
  EXPECT_EQ(bare.inputPath, "/a b.fp5");
  EXPECT_EQ(bare.exportDir, std::nullopt);
  EXPECT_EQ(bare.phase, "preview");
  EXPECT_FALSE(bare.overwriteConfirmed);

  const auto nulls = read_rescue_args(
      R"({"inputPath":"","exportDir":null,"phase":"","overwriteConfirmed":null,"extra":1})").value();
  EXPECT_EQ(nulls.exportDir, std::nullopt);
  EXPECT_FALSE(nulls.overwriteConfirmed);

  const auto full = read_rescue_args(
      R"({"inputPath":"i","exportDir":"","phase":"export","overwriteConfirmed":true})").value();
  EXPECT_EQ(full.exportDir, std::optional<std::string>(""));
  EXPECT_TRUE(full.overwriteConfirmed);
}

// One literal for a number key: whether the reader takes it and, if so, the value it stores.
struct NumberCase {
  const char* value;
  bool accepted;
  std::uint64_t number;
  const char* shown = nullptr;  // how the message writes the value, when not as sent
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.value; }

class MaxEdge : public ::testing::TestWithParam<NumberCase> {};

// A rejection quotes the literal as sent; e.g. -1 gives "invalid value: -1, expected an unsigned
// 32-bit integer".
TEST_P(MaxEdge, UnsignedThirtyTwoBitWholeNumber) {
  const auto args = read_thumbnail_args(std::string(R"({"paths":[],"maxEdge":)") +
                                        GetParam().value + "}");
  if (GetParam().accepted) {
    ASSERT_TRUE(args.has_value()) << args.error().message;
    EXPECT_EQ(args->maxEdge, GetParam().number);
  } else {
    EXPECT_EQ(args.error(),
              (ArgsFault{"maxEdge", std::string("invalid value: ") + GetParam().value +
                                        ", expected an unsigned 32-bit integer"}));
  }
}

// 4294967295 is the largest value accepted and 4294967296 fails. A float with no fraction, such as
// 240.0, counts as 240, while 1.5, -0.5 and 1e+21 are rejected.
INSTANTIATE_TEST_SUITE_P(Cases, MaxEdge,
                         ::testing::Values(NumberCase{"0", true, 0}, NumberCase{"240", true, 240},
                                           NumberCase{"4294967295", true, 4294967295u},
                                           NumberCase{"240.0", true, 240},
                                           NumberCase{"4294967296", false, 0},
                                           NumberCase{"-1", false, 0},
                                           NumberCase{"1.5", false, 0},
                                           NumberCase{"1e+21", false, 0},
                                           NumberCase{"-0.5", false, 0}));

class MaxChars : public ::testing::TestWithParam<NumberCase> {};

TEST_P(MaxChars, UnsignedSixtyFourBitWholeNumber) {
  const auto args =
      read_snippet_args(std::string(R"({"path":"p","maxChars":)") + GetParam().value + "}");
  if (GetParam().accepted) {
    ASSERT_TRUE(args.has_value()) << args.error().message;
    EXPECT_EQ(args->maxChars, GetParam().number);
  } else {
    // Above 18446744073709551615 the literal no longer fits an integer, so the message prints it
    // as a double: 18446744073709551616 is shown as 1.8446744073709552e+19.
    const char* shown = GetParam().shown ? GetParam().shown : GetParam().value;
    EXPECT_EQ(args.error(), (ArgsFault{"maxChars", std::string("invalid value: ") + shown +
                                                       ", expected an unsigned 64-bit integer"}));
  }
}

// 4294967296 passes here although it fails maxEdge, and 1e+19 is taken as the whole number
// 10000000000000000000 because it lies below the 64-bit limit.
INSTANTIATE_TEST_SUITE_P(Cases, MaxChars,
                         ::testing::Values(NumberCase{"500", true, 500},
                                           NumberCase{"18446744073709551615", true, UINT64_MAX},
                                           NumberCase{"4294967296", true, 4294967296u},
                                           NumberCase{"1e+19", true, 10000000000000000000u},
                                           NumberCase{"18446744073709551616", false, 0,
                                                      "1.8446744073709552e+19"},
                                           NumberCase{"-5", false, 0},
                                           NumberCase{"0.25", false, 0}));

// paths must be an array of strings; an element that is not a string is reported under paths
// itself, and a null maxEdge is a type fault, not absence.
TEST(CommandArgs, OtherFaultsOfTheSmallCommands) {
  EXPECT_EQ(read_thumbnail_args(R"({"maxEdge":1})").error(),
            (ArgsFault{"paths", "missing field `paths`"}));
  EXPECT_EQ(read_thumbnail_args(R"({"paths":"a.png","maxEdge":1})").error(),
            type_fault("paths", "string", "an array of strings"));
  EXPECT_EQ(read_thumbnail_args(R"({"paths":["a",1],"maxEdge":1})").error(),
            type_fault("paths", "number", kString));
  // Both keys are wrong here; paths is read first, so its element fault is the one reported.
  EXPECT_EQ(read_thumbnail_args(R"({"paths":[1],"maxEdge":"x"})").error(),
            type_fault("paths", "number", kString));
  EXPECT_EQ(read_thumbnail_args(R"({"paths":[]})").error(),
            (ArgsFault{"maxEdge", "missing field `maxEdge`"}));
  EXPECT_EQ(read_thumbnail_args(R"({"paths":[],"maxEdge":null})").error(),
            type_fault("maxEdge", "null", "an unsigned 32-bit integer"));
  // Key names are case-sensitive: Path does not count as path.
  EXPECT_EQ(read_reveal_args(R"({"Path":"x"})").error(), (ArgsFault{"path", "missing field `path`"}));
  EXPECT_EQ(read_reveal_args(R"({"path":7})").error(), type_fault("path", "number", kString));
  EXPECT_EQ(read_snippet_args(R"({"maxChars":"x"})").error(),
            (ArgsFault{"path", "missing field `path`"}));
  EXPECT_EQ(read_snippet_args(R"({"path":"p","maxChars":"5"})").error(),
            type_fault("maxChars", "string", "an unsigned 64-bit integer"));

  const auto thumbnails = read_thumbnail_args(R"({"paths":["a","b"],"maxEdge":240})").value();
  EXPECT_EQ(thumbnails.paths, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read_reveal_args(R"({"path":""})").value().path, "");
}

// Paths arrive in the page's form: a byte that is not UTF-8 as the lone
// surrogate \udcXX, read back as that byte.
TEST(CommandArgs, PathsAreReadAsTheBytesThePageStringStandsFor) {
  const auto rescue = read_rescue_args(
      R"({"inputPath":"/old/Adressen f\udcfcr.fp5","exportDir":"/old/Sicherung \udce4lt",)"
      R"("phase":"export"})").value();
  EXPECT_EQ(rescue.inputPath, "/old/Adressen f\xFCr.fp5");
  EXPECT_EQ(rescue.exportDir, "/old/Sicherung \xE4lt");
  EXPECT_EQ(read_reveal_args(R"({"path":"/mac/Br\udc9a"})").value().path, "/mac/Br\x9A");
  EXPECT_EQ(read_snippet_args(R"({"path":"/a\udcff\udcfe","maxChars":1})").value().path,
            "/a\xFF\xFE");
  EXPECT_EQ(read_thumbnail_args(R"({"paths":["/p\udce9.png","/q.png"],"maxEdge":1})").value().paths,
            (std::vector<std::string>{"/p\xE9.png", "/q.png"}));
  // Characters outside the Basic Multilingual Plane as a surrogate pair.
  EXPECT_EQ(read_reveal_args(R"({"path":"/\ud83d\ude00"})").value().path, "/\xF0\x9F\x98\x80");
}

TEST(CommandArgs, ATextNoPathCrossesAsNamesTheArgument) {
  const std::string unpaired = "invalid value: a string with the unpaired surrogate U+D800";
  EXPECT_EQ(read_snippet_args(R"({"path":"/tmp/\uD800x","maxChars":1})").error(),
            (ArgsFault{"path", unpaired + ", expected a file path"}));
  EXPECT_EQ(read_reveal_args(R"({"path":"/tmp/\udfff"})").error(),
            (ArgsFault{"path", "invalid value: a string with the unpaired surrogate U+DFFF, "
                               "expected a file path"}));
  EXPECT_EQ(read_rescue_args(R"({"inputPath":"/x","exportDir":"/\udcc3\udcbc","phase":"export"})")
                .error(),
            (ArgsFault{"exportDir", "invalid value: a string whose byte surrogates spell a "
                                    "character, expected a file path"}));
  EXPECT_EQ(read_rescue_args(R"({"inputPath":"/x.fp5\u0000.txt","phase":"preview"})").error(),
            (ArgsFault{"inputPath",
                       "invalid value: a string with the NUL character, expected a file path"}));
  EXPECT_EQ(read_rescue_args(R"({"inputPath":"/x","phase":"pre\ud800"})").error(),
            (ArgsFault{"phase", unpaired + ", expected a string"}));
  EXPECT_EQ(read_thumbnail_args(R"({"paths":["/a","\ud800"],"maxEdge":1})").error(),
            (ArgsFault{"paths", unpaired + ", expected a file path"}));
  // The other keys are still read: a fault further on is the one named.
  EXPECT_EQ(read_snippet_args(R"({"path":"/tmp/\udcfc","maxChars":-1})").error(),
            (ArgsFault{"maxChars", "invalid value: -1, expected an unsigned 64-bit integer"}));
}

// The key appears in backticks before the command name, followed by the reader's message
// unchanged.
TEST(InvalidArgsText, NamesKeyCommandAndMessage) {
  EXPECT_EQ(invalid_args_text("run_rescue", {"inputPath", "missing field `inputPath`"}),
            "invalid args `inputPath` for command `run_rescue`: missing field `inputPath`");
}

}  // namespace
}  // namespace quillory::shell

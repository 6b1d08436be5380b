/*
 * Tests the manifest reader: phase_arguments over the built-in manifest and over given texts, then
 * read_manifest_args over tables of accepted and refused documents. Accepted cases compare the
 * whole ArgsTemplates they yield. Refused cases compare the exact failure text, so a change to any
 * message shows up here. Each case struct has a PrintTo that prints only its label, so a failing
 * case is named by that label and not by its raw JSON.
 */
#include "shell/manifest_args.h"

#include <gtest/gtest.h>

#include "web/embedded.h"

namespace quillory::shell {
namespace {

using Texts = std::vector<std::string>;

// The exact lists the built-in manifest must hold; the braced placeholders are plain strings here
// and are not filled in by the reader.
const Texts kPreview = {"--input",      "{input}",     "--report",       "{report}",
                        "--export-dir", "{exportDir}", "--preview-rows", "5"};
const Texts kExport = {"--input", "{input}", "--report", "{report}", "--export-dir", "{exportDir}"};

TEST(PhaseArguments, TemplatesOfTheBuiltInManifest) {
  EXPECT_EQ(phase_arguments("preview").value(), kPreview);
  EXPECT_EQ(phase_arguments("export").value(), kExport);
}

// Phase names are matched exactly: letter case, a trailing space or newline and the empty name all
// fail, and the name is appended to the message unchanged.
TEST(PhaseArguments, AnyOtherPhaseIsUnknown) {
  for (const char* phase : {"Preview", "export ", "", "EXPORT", "preview\n"}) {
    EXPECT_EQ(phase_arguments(phase).error(), std::string("internal: unknown run phase ") + phase);
  }
}

// The manifest is parsed before the phase is looked at, so "nonsense" gets the manifest fault and
// not the unknown-phase one.
TEST(PhaseArguments, AMalformedManifestFailsForEitherPhase) {
  const char* manifest = R"({"argsTemplates": {"preview": []}})";
  EXPECT_EQ(phase_arguments("preview", manifest).error(),
            "internal: product manifest is malformed: missing field `export`");
  EXPECT_EQ(phase_arguments("nonsense", manifest).error(),
            "internal: product manifest is malformed: missing field `export`");
}

// The built-in document read directly must give the same lists that phase_arguments returns for
// each phase.
TEST(ReadManifestArgs, TheBuiltInDocument) {
  const auto args = read_manifest_args(web::product_manifest_json());
  ASSERT_TRUE(args.has_value()) << args.error();
  EXPECT_EQ(args->argsTemplates, (ArgsTemplates{kPreview, kExport}));
}

struct AcceptedCase {
  const char* label;
  std::string text;
  ArgsTemplates templates;
};

// gtest finds this overload by argument lookup and uses it to name each parameter in its output.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.label; }

class Accepted : public ::testing::TestWithParam<AcceptedCase> {};

// ASSERT stops the test before a failed result is dereferenced, and the reader's reason is printed
// with the failure.
TEST_P(Accepted, ReadsTheTemplates) {
  const auto args = read_manifest_args(GetParam().text);
  ASSERT_TRUE(args.has_value()) << args.error();
  EXPECT_EQ(args->argsTemplates, GetParam().templates);
}

// Key order does not matter, and empty lists give a default ArgsTemplates. Unknown keys are
// skipped at every level, even when repeated or when they hold a "preview" or "argsTemplates" of
// the wrong type, because only the keys read are checked for type and duplicates.
INSTANTIATE_TEST_SUITE_P(
    Cases, Accepted,
    ::testing::Values(
        AcceptedCase{"minimal", R"({"argsTemplates":{"preview":["a"],"export":["b","c"]}})",
                     {{"a"}, {"b", "c"}}},
        AcceptedCase{"empty lists", R"({"argsTemplates":{"export":[],"preview":[]}})", {}},
        AcceptedCase{"trailing white space",
                     "{\"argsTemplates\":{\"preview\":[],\"export\":[]}} \t\r\n\n  ", {}},
        AcceptedCase{"extra keys at every level, repeated too",
                     R"({"dev":{"argsTemplates":5},"dev":[1,{"x":null}],
                         "argsTemplates":{"x":true,"preview":["p"],"x":{"preview":1},
                                          "export":["e"],"y":[[[]]]},
                         "z":-1.5e3})",
                     {{"p"}, {"e"}}}));

struct FaultCase {
  const char* label;
  std::string text;
  std::string fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class Refused : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Refused, NamesTheFault) {
  const auto args = read_manifest_args(GetParam().text);
  ASSERT_FALSE(args.has_value());
  EXPECT_EQ(args.error(), GetParam().fault);
}

// The smallest accepted document; fault cases append to it, or drop its last brace to add a second
// top-level key.
const std::string kGood = R"({"argsTemplates":{"preview":[],"export":[]}})";

// Any byte after the value other than JSON white space, NUL included, is "trailing characters".
// Type faults name the JSON type found and the shape expected. Parse errors carry the JSON
// library's message with its position: the cut-off text is 29 characters long, so it ends at
// column 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        FaultCase{"trailing character", kGood + "\n}", "trailing characters"},
        FaultCase{"trailing second document", kGood + " {}", "trailing characters"},
        FaultCase{"trailing NUL", kGood + std::string(1, '\0'), "trailing characters"},
        FaultCase{"no argsTemplates", R"({"dev":{}})", "missing field `argsTemplates`"},
        FaultCase{"no export", R"({"argsTemplates":{"preview":[]}})", "missing field `export`"},
        FaultCase{"no preview", R"({"argsTemplates":{"export":[]}})", "missing field `preview`"},
        FaultCase{"preview twice", R"({"argsTemplates":{"preview":[],"export":[],"preview":[]}})",
                  "duplicate field `preview`"},
        FaultCase{"export twice", R"({"argsTemplates":{"export":[],"preview":[],"export":["x"]}})",
                  "duplicate field `export`"},
        FaultCase{"argsTemplates twice", kGood.substr(0, kGood.size() - 1) + R"(,"argsTemplates":{}})",
                  "duplicate field `argsTemplates`"},
        FaultCase{"document is a list", "[]", "invalid type: array, expected an object"},
        FaultCase{"document is text", R"("x")", "invalid type: string, expected an object"},
        FaultCase{"templates are null", R"({"argsTemplates":null})",
                  "invalid type: null, expected an object"},
        FaultCase{"preview is text", R"({"argsTemplates":{"preview":"--input","export":[]}})",
                  "invalid type: string, expected an array of strings"},
        FaultCase{"export is an object", R"({"argsTemplates":{"preview":[],"export":{}}})",
                  "invalid type: object, expected an array of strings"},
        FaultCase{"number in a list", R"({"argsTemplates":{"preview":["a",5],"export":[]}})",
                  "invalid type: number, expected a string"},
        FaultCase{"list in a list", R"({"argsTemplates":{"preview":[[]],"export":[]}})",
                  "invalid type: array, expected a string"},
        FaultCase{"empty text", "",
                  "parse error at line 1, column 1: syntax error while parsing value - "
                  "unexpected end of input; expected '[', '{', or a literal"},
        FaultCase{"cut off", R"({"argsTemplates":{"preview":[)",
                  "parse error at line 1, column 30: syntax error while parsing value - "
                  "unexpected end of input; expected '[', '{', or a literal"}));

}  // namespace
}  // namespace quillory::shell

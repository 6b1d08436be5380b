/*
 * Checks the dialog-call decoders against argument JSON as the page sends it. It covers the open
 * options that are accepted and the request they give, each refused option with its exact
 * invalid-args text, the ask question with its faults, and picked paths written back as JSON
 * strings. open_fault builds the expected fault text of the open call, so each case names only a
 * key and a reason.
 */
#include "shell/gtk/dialog_calls.h"

#include <gtest/gtest.h>

namespace quillory::shell::gtk {
namespace {

std::string open_fault(const std::string& key, const std::string& why) {
  return "invalid args `" + key + "` for command `plugin:dialog|open`: " + why;
}

TEST(DialogCallsTest, ReadsTheOpenPickersOptions) {
  // Each case pairs argument text with the expected folder flag and filter; an empty optional
  // expects no filter in the request.
  const struct {
    const char* args;
    bool folder;
    std::optional<FileFilter> filter;
  } cases[] = {
      {R"({"directory":false,"multiple":false,"filters":[{"name":"Supported files","extensions":["fp3","FP5"]}]})",
       false, FileFilter{"Supported files", {"fp3", "FP5"}}},
      {R"({"directory":true,"multiple":false,"filters":[]})", true, std::nullopt},
      // A folder picker has no use for a filter.
      {R"({"directory":true,"filters":[{"name":"x","extensions":["a"]}]})", true, std::nullopt},
      {R"({"filters":[{"name":"None","extensions":[]}]})", false, FileFilter{"None", {}}},
      {R"({"directory":null,"multiple":null,"filters":null})", false, std::nullopt},
      {"{}", false, std::nullopt},
      {"null", false, std::nullopt},
      {R"({"unknown":1})", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto request = decode_open_dialog_args(c.args);
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->folder, c.folder);
    // Presence is compared first and fatally, so the field checks below never read an empty
    // optional.
    ASSERT_EQ(request->filter.has_value(), c.filter.has_value());
    if (c.filter) {
      EXPECT_EQ(request->filter->name, c.filter->name);
      EXPECT_EQ(request->filter->extensions, c.filter->extensions);
    }
  }
}

TEST(DialogCallsTest, RefusesOpenOptionsItCannotHonour) {
  const struct {
    const char* args;
    std::string fault;
  } cases[] = {
      {R"({"multiple":true})", open_fault("multiple", "multiple selection is not offered")},
      {R"({"directory":"yes"})",
       open_fault("directory", "invalid type: string, expected a boolean")},
      {R"({"multiple":0})", open_fault("multiple", "invalid type: number, expected a boolean")},
      {R"({"filters":{}})",
       open_fault("filters", "invalid type: object, expected an array of filters")},
      {R"({"filters":[{"name":"a","extensions":[]},{"name":"b","extensions":[]}]})",
       open_fault("filters", "at most one filter is offered")},
      {R"({"filters":["fp5"]})", open_fault("filters", "invalid type: string, expected a filter")},
      {R"({"filters":[{"extensions":[]}]})", open_fault("filters", "missing field `name`")},
      {R"({"filters":[{"name":1,"extensions":[]}]})",
       open_fault("filters", "invalid type: number, expected a string")},
      {R"({"filters":[{"name":"a"}]})", open_fault("filters", "missing field `extensions`")},
      {R"({"filters":[{"name":"a","extensions":"fp5"}]})",
       open_fault("filters", "invalid type: string, expected an array of strings")},
      {R"({"filters":[{"name":"a","extensions":["fp5",5]}]})",
       open_fault("filters", "invalid type: number, expected a string")},
  };
  // Each case holds a single fault, so the decoder's order of checks never decides which text
  // appears.
  for (const auto& c : cases) {
    const auto request = decode_open_dialog_args(c.args);
    ASSERT_FALSE(request) << c.args;
    EXPECT_EQ(request.error(), c.fault) << c.args;
  }
}

TEST(DialogCallsTest, ReadsTheQuestion) {
  EXPECT_EQ(decode_ask_dialog_args(R"({"message":"Save here anyway?\n\nYes or no"})"),
            "Save here anyway?\n\nYes or no");
  // An empty message is a valid question, not a missing one.
  EXPECT_EQ(decode_ask_dialog_args(R"({"message":""})"), "");
  const std::string prefix = "invalid args `message` for command `plugin:dialog|ask`: ";
  EXPECT_EQ(decode_ask_dialog_args("{}").error(), prefix + "missing field `message`");
  // An array carries no keys, so the message reads as missing rather than as wrongly typed.
  EXPECT_EQ(decode_ask_dialog_args("[1]").error(), prefix + "missing field `message`");
  // Unlike the open call's options, a null message is a type fault and not an absence.
  EXPECT_EQ(decode_ask_dialog_args(R"({"message":null})").error(),
            prefix + "invalid type: null, expected a string");
  EXPECT_EQ(decode_ask_dialog_args(R"({"message":["a"]})").error(),
            prefix + "invalid type: array, expected a string");
  // A folder name that is not UTF-8 reaches the question as the page holds
  // it; a person reads U+FFFD.
  EXPECT_EQ(decode_ask_dialog_args(R"({"message":"Save in Sicherung \udce4lt?"})"),
            "Save in Sicherung \uFFFDlt?");
}

TEST(DialogCallsTest, AnswersThePathAsAJsonStringOrNull) {
  EXPECT_EQ(picked_path_json(std::nullopt), "null");
  // Quotes, the backslash and the newline are escaped, while the UTF-8 curly quotes pass through
  // as their own bytes.
  EXPECT_EQ(picked_path_json("/home/a \"b\"\\c/\xE2\x80\x9C" "d\xE2\x80\x9D\n.fp5"),
            "\"/home/a \\\"b\\\"\\\\c/\xE2\x80\x9C" "d\xE2\x80\x9D\\n.fp5\"");
  // The empty path gives an empty JSON string, distinct from the null of a cancel.
  EXPECT_EQ(picked_path_json(""), "\"\"");
  // Bytes that are not UTF-8 cross as lone surrogates, each byte its own.
  EXPECT_EQ(picked_path_json("/old/Sicherung \xE4lt/Br\x9A\xE2\x80.fp5"),
            R"("/old/Sicherung \udce4lt/Br\udc9a\udce2\udc80.fp5")");
}

}  // namespace
}  // namespace quillory::shell::gtk

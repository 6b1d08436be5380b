/*
 * Round-trips JSON string literals through carry_lone_surrogates, the JSON library and
 * page_text_of_carried, and compares the result with the UTF-16 text the page held. It also checks
 * that the rewrite changes only escapes inside strings.
 */
#include "shell/json_lone_surrogates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quillory::shell {
namespace {

std::u16string read_back(const std::string& json) {
  // Parsing without exceptions makes a refusal a discarded value, which shows as a marker text
  // instead of ending the test.
  const auto value = nlohmann::json::parse(carry_lone_surrogates(json), nullptr, false);
  if (!value.is_string()) return u"(refused)";
  return page_text_of_carried(value.get<std::string>());
}

TEST(JsonLoneSurrogates, StringsComeBackAsThePageHeldThem) {
  // The cases cover hex in either case, valid pairs, a high unit before a pair, reversed and lone
  // units, NULs next to what looks like a carrier, an escaped backslash before u, and raw UTF-8.
  const struct {
    std::string json;
    std::u16string page;
  } cases[] = {
      {R"("plain \u00e9 \"\\ \/")", u"plain \xE9 \"\\ /"},
      {R"("f\udcfcr")", u"f\xDCFCr"},
      {R"("f\uDCFCr")", u"f\xDCFCr"},
      {R"("\ud800x")", u"\xD800x"},
      {R"("\ud83d\ude00 pair")", u"\U0001F600 pair"},
      {R"("\ud83d\ud83d\ude00")", u"\xD83D\U0001F600"},
      {R"("\ude00\ud83d")", u"\xDE00\xD83D"},
      {R"("\ud83d")", u"\xD83D"},
      // NUL, and NUL next to what a carried surrogate looks like inside.
      {R"("a\u0000b")", std::u16string(u"a\0b", 3)},
      {R"("\u0000\ue024")", std::u16string(u"\0\xE024", 2)},
      {R"("\u0000\u0000")", std::u16string(u"\0\0", 2)},
      {R"("\\udcfc")", u"\\udcfc"},
      {"\"raw \xC3\xBC\"", u"raw \xFC"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(c.json), c.page) << c.json;
}

TEST(JsonLoneSurrogates, OnlyEscapesInsideStringsChange) {
  EXPECT_EQ(carry_lone_surrogates(R"({"a\udcfc":[1,"\n"],"b":"\ud800"})"),
            R"({"a\u0000\uE4FC":[1,"\n"],"b":"\u0000\uE000"})");
  const std::string untouched = R"({"k": "v \u0041", "n": -1.5e3, "t": true})";
  EXPECT_EQ(carry_lone_surrogates(untouched), untouched);
  // Broken JSON stays broken.
  EXPECT_TRUE(nlohmann::json::parse(carry_lone_surrogates(R"({"a":"\ud800)"), nullptr, false)
                  .is_discarded());
}

}  // namespace
}  // namespace quillory::shell

/*
 * Checks that paths cross into page strings and back unchanged. The tests cover every pair of
 * bytes, check that valid UTF-8 is written as nlohmann::json writes it, show how invalid sequences
 * become surrogates byte by byte, and list the strings that native_of refuses. parsed_by_page
 * stands for the page's JSON.parse: the literal goes through carry_lone_surrogates and
 * page_text_of_carried.
 */
#include "shell/page_path_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/json_lone_surrogates.h"

namespace quillory::shell {
namespace {

// The page's string as JSON.parse would give it from the shell's text: the
// text carried through the same reader the commands use.
std::u16string parsed_by_page(const std::string& json_literal) {
  const auto value = nlohmann::json::parse(carry_lone_surrogates(json_literal));
  return page_text_of_carried(value.get<std::string>());
}

// The 65,536 pairs, set between '/' and 'x', cover each byte alone and as the start of each
// two-byte sequence. ASSERT stops at the first failing pair and prints its two byte values.
TEST(PagePathText, EveryByteAndEveryPairOfBytesComesBackAsItWas) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string native{'/', static_cast<char>(first), static_cast<char>(second), 'x'};
      const std::u16string page = page_text_of(native);
      ASSERT_EQ(native_of(page), native) << first << " " << second;
      ASSERT_EQ(parsed_by_page(page_text_json(native)), page) << first << " " << second;
    }
  }
}

// None of these strings holds a lone surrogate, so shown_text returns each of them unchanged.
TEST(PagePathText, ValidUtf8IsTheTextItSpellsAndWrittenAsTheJsonLibraryWritesIt) {
  for (const std::string native :
       {"/home/sam/people.fp5", "/tmp/caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80.fp5",
        "quote \" backslash \\ tab \t line \n nul-free \x01\x1F\x7F", "", "/"}) {
    const std::u16string page = page_text_of(native);
    EXPECT_EQ(shown_text(page), native);
    EXPECT_EQ(page_text_json(native), nlohmann::json(native).dump()) << native;
    EXPECT_EQ(native_of(page), native);
  }
  // A 4-byte sequence is one scalar and becomes one surrogate pair.
  EXPECT_EQ(page_text_of("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(PagePathText, EachByteOfAnInvalidSequenceIsOneLoneSurrogate) {
  const struct {
    std::string native;
    std::u16string page;
    std::string json;
  } cases[] = {
      {"Adressen f\xFCr.fp5", u"Adressen f\xDCFCr.fp5", R"("Adressen f\udcfcr.fp5")"},
      // MacRoman: "Kontakte Bro" + o-umlaut (0x9A).
      {"Kontakte Br\x9A.fp5", u"Kontakte Br\xDC9A.fp5", R"("Kontakte Br\udc9a.fp5")"},
      // A cut sequence, an encoded surrogate, an overlong form: byte by byte.
      {"\xE2\x80", u"\xDCE2\xDC80", R"("\udce2\udc80")"},
      {"\xED\xB3\xBC", u"\xDCED\xDCB3\xDCBC", R"("\udced\udcb3\udcbc")"},
      {"\xC0\xAF", u"\xDCC0\xDCAF", R"("\udcc0\udcaf")"},
      {"\xFF\xC3\xA9", u"\xDCFF\xE9", "\"\\udcff\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_text_of(c.native), c.page) << c.json;
    EXPECT_EQ(page_text_json(c.native), c.json);
    EXPECT_EQ(native_of(c.page), c.native) << c.json;
  }
  EXPECT_EQ(shown_text(page_text_of("f\xFCr")), "f\xEF\xBF\xBDr");
}

// The refused cases are: surrogates outside U+DC80..U+DCFF, including U+DC7F just below that
// range; a high unit followed by another high unit; and byte surrogates that spell a character.
TEST(PagePathText, AStringNoPathCrossesAsIsRefused) {
  const struct {
    std::u16string page;
    std::string why;
  } cases[] = {
      {u"/tmp/\xD800x", "a string with the unpaired surrogate U+D800"},
      {u"/tmp/\xDFFF", "a string with the unpaired surrogate U+DFFF"},
      {u"/tmp/\xDC7F", "a string with the unpaired surrogate U+DC7F"},
      {u"a\xDBFF\xD800", "a string with the unpaired surrogate U+DBFF"},
      // Bytes of "ü" written as two byte surrogates: a look-alike of "/ü".
      {u"/\xDCC3\xDCBC", "a string whose byte surrogates spell a character"},
  };
  for (const auto& c : cases) EXPECT_EQ(native_of(c.page).error(), c.why);
}

}  // namespace
}  // namespace quillory::shell

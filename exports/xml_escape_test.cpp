/*
 * Checks the three escaping entry points against one table of inputs: each case must give the same
 * text from escape_xml_text, from append_xml_text after an existing prefix, and from
 * write_xml_text into a buffer of kXmlTextGrowth bytes per input byte.
 */
#include "exports/xml_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

TEST(EscapeXmlText, ReplacesMarkupAndDropsForbiddenControls) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"plain", "plain"},
      {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'single'", "\"quoted\" 'single'"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {std::string_view("a\0b\x01" "c\x08\x0B\x0C\x1F" "d", 10), "abcd"},
      {"\x7F\xC2\x85\xC2\x9F", "\x7F\xC2\x85\xC2\x9F"},  // U+007F..U+009F stay
      {"Caf\xC3\xA9 \xE2\x80\x94", "Caf\xC3\xA9 \xE2\x80\x94"},
      {"\x01\x02", ""},
      {std::string_view(), ""},  // an empty view without storage
      {"<", "&lt;"},
      {"&&&&", "&amp;&amp;&amp;&amp;"},  // the most room an escaping can take
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_xml_text(c.in), c.out) << c.in;
    std::string appended = "x";
    append_xml_text(appended, c.in);
    EXPECT_EQ(appended.substr(0, 1), "x");
    EXPECT_EQ(appended.substr(1), c.out);
    // For "&&&&" the 20-byte buffer is filled exactly, and for the empty view without storage the
    // buffer is empty, so nothing at all may be written.
    std::string room(kXmlTextGrowth * c.in.size(), '\0');
    const char* end = write_xml_text(room.data(), c.in);
    EXPECT_EQ(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())), c.out);
  }
}

}  // namespace
}  // namespace quillory

/*
 * Checks the RFC 4648 test vectors, the + and / characters, and that long output carries no line
 * breaks.
 */
#include "shell/base64.h"

#include <gtest/gtest.h>

namespace quillory::shell {
namespace {

TEST(Base64, StandardAlphabetPaddedNoLineBreaks) {
  // RFC 4648, section 10.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf", 3), "+/+/"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64_encode(bytes), text) << text;
  // 3000 bytes give 4000 characters, long enough for any line wrapping to show.
  EXPECT_EQ(base64_encode(std::string(3000, 'a')).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace quillory::shell

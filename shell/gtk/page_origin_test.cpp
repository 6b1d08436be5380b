/*
 * Holds is_page_uri against a table of addresses inside and outside the page origin, and against a
 * null pointer.
 */
#include "shell/gtk/page_origin.h"

#include <gtest/gtest.h>

namespace quillory::shell::gtk {
namespace {

TEST(PageOriginTest, OnlyThePagesOwnSchemeAndHostAreInside) {
  // Each false case differs from the origin in some part: host case, a port, a user part, a longer
  // or other host, no authority or an empty host, another scheme, or text that is empty or no
  // address at all.
  const struct {
    const char* uri;
    bool inside;
  } cases[] = {
      {"quillory://app/index.html", true},
      {"quillory://app/assets/app.js?x=1#top", true},
      {"quillory://app", true},
      {"QUILLORY://app/index.html", true},  // schemes ignore letter case
      {"quillory://APP/index.html", false},
      {"quillory://app:80/index.html", false},
      {"quillory://user@app/index.html", false},
      {"quillory://app.evil/index.html", false},
      {"quillory://evil/app/index.html", false},
      {"quillory:app/index.html", false},
      {"quillory:///index.html", false},
      {"http://app/index.html", false},
      {"https://example.com/", false},
      {"file:///etc/hostname", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"", false},
      {"not a uri", false},
  };
  // The address is streamed on failure so a mismatch names its case.
  for (const auto& c : cases) EXPECT_EQ(is_page_uri(c.uri), c.inside) << c.uri;
  // Null is checked apart because the table's failure message streams c.uri, and a null char
  // pointer cannot be streamed.
  EXPECT_FALSE(is_page_uri(nullptr));
}

}  // namespace
}  // namespace quillory::shell::gtk

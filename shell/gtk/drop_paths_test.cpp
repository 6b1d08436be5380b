/*
 * Checks local_paths_from_uris: percent-decoding into native bytes, names that are not UTF-8 kept
 * byte for byte, localhost and this machine's host name accepted, other hosts and non-file URIs
 * dropped with order kept, and an empty or null list.
 */
#include "shell/gtk/drop_paths.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace quillory::shell::gtk {
namespace {

std::vector<std::string> paths_of(std::vector<const char*> uris) {
  // The function reads up to a null entry, so the helper appends the terminator that the case
  // vectors lack.
  uris.push_back(nullptr);
  return local_paths_from_uris(uris.data());
}

TEST(DropPathsTest, TurnsFileUrisIntoLocalPaths) {
  // The own-host URI is built at run time because the host name differs from machine to machine.
  const std::string host = g_get_host_name();
  const std::string own_host_uri = "file://" + host + "/srv/own%20host.fp5";
  const struct {
    std::vector<const char*> uris;
    std::vector<std::string> paths;
  } cases[] = {
      {{"file:///home/sam/people.fp5"}, {"/home/sam/people.fp5"}},
      {{"file:///home/sam/old%20files/a%25b%23c.FP5"}, {"/home/sam/old files/a%b#c.FP5"}},
      {{"file:///tmp/caf%C3%A9.fp5"}, {"/tmp/caf\xC3\xA9.fp5"}},
      // Names that are not UTF-8 keep their bytes.
      {{"file:///tmp/raw%FF%FE.fp5"}, {"/tmp/raw\xFF\xFE.fp5"}},
      {{"file:///tmp/cut%E2%80.fp5"}, {"/tmp/cut\xE2\x80.fp5"}},
      {{"file:///old/Sicherung%20%E4lt/Adressen.fp5"}, {"/old/Sicherung \xE4lt/Adressen.fp5"}},
      {{"file://localhost/tmp/a.fp5"}, {"/tmp/a.fp5"}},
      {{own_host_uri.c_str()}, {"/srv/own host.fp5"}},
      // In order, with what is not a local file left out.
      {{"https://example.com/a.fp5", "file:///a.fp5", "file://fileserver/share/b.fp5",
        "not a uri", "file:///b.fp5", "file:relative.fp5"},
       {"/a.fp5", "/b.fp5"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(paths_of(c.uris), c.paths) << (c.uris.empty() ? "" : c.uris[0]);
  EXPECT_TRUE(local_paths_from_uris(nullptr).empty());
}

}  // namespace
}  // namespace quillory::shell::gtk

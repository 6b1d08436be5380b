/*
 * Checks sha256_file_hex against fixed digests for files of 0, 3, 65,536 and 65,537 bytes, each
 * written into a fresh temporary folder, and checks that a missing path or a folder yields
 * nothing. The two larger sizes sit exactly on the read split and one byte past it.
 */
#include "shell/sha256_file.h"

#include <gtest/gtest.h>

#include "run/testing/temp_folder.h"

namespace quillory::shell {
namespace {

using quillory::testing::TempFolder;
using quillory::testing::write_file;

// The bytes run 0 to 250 and then start again. Because 251 does not divide 65,536, the second read
// does not begin where the first did: byte 65,536 is 65,536 % 251 = 25.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

struct DigestCase {
  std::size_t size;  // of pattern(), or of "abc" for 3
  const char* digest;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class Sha256File : public ::testing::TestWithParam<DigestCase> {};

// The reads split at 65,536 bytes; the digest must not notice.
TEST_P(Sha256File, StandardDigestWhateverTheReadsAre) {
  TempFolder temp;
  // Size 3 is the one case that is not the pattern. Its file holds "abc".
  write_file(temp / "f", GetParam().size == 3 ? std::string("abc") : pattern(GetParam().size));
  EXPECT_EQ(sha256_file_hex(temp / "f"), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Sha256File,
    ::testing::Values(
        DigestCase{0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{65536, "4b640d85ab3ba30fd02c9fc9db4a8928f416322ad27022ea58a65aaee68a4df2"},
        DigestCase{65537, "237356e18b503616912abb8ffaed3a72591e397d4ac294c4637917d48a3f529d"}));

TEST(Sha256FileFailure, NothingForAMissingFileOrAFolder) {
  TempFolder temp;
  // A path that does not exist fails at the open, before any read.
  EXPECT_EQ(sha256_file_hex(temp / "missing"), std::nullopt);
  EXPECT_EQ(sha256_file_hex(temp.path()), std::nullopt);  // opens, but a read fails
}

}  // namespace
}  // namespace quillory::shell

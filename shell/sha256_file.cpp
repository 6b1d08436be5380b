/*
 * Computes a file's SHA-256 as lowercase hex by streaming it through OpenSSL's EVP digest in 64
 * KiB chunks. The file and the digest context are held by unique_ptr with custom deleters, so
 * every early return closes and frees them. Any open, context, init, read, update or final failure
 * yields nullopt.
 */
#include "shell/sha256_file.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>

namespace quillory::shell {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct FreeDigest {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
  // Read-only, closed on exec ("e"), so a program started meanwhile keeps nothing open.
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return std::nullopt;
  const std::unique_ptr<EVP_MD_CTX, FreeDigest> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  std::array<unsigned char, 65536> buffer;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    // A failed read ends the digest; no partial digest is given.
    if (std::ferror(file.get())) return std::nullopt;
    // fread returns 0 at end of file, so an empty file gives the digest of no bytes.
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer.data(), got) != 1) return std::nullopt;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return std::nullopt;

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  // Each byte becomes two digits, high nibble first: 0xa5 gives "a" then "5", so SHA-256's 32
  // bytes give 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace quillory::shell

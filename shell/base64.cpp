/*
 * Encodes bytes as Base64 with OpenSSL's EVP_EncodeBlock, one piece at a time, appending each
 * piece's text; empty input gives empty text.
 */
#include "shell/base64.h"

#include <openssl/evp.h>

namespace quillory::shell {

std::string base64_encode(std::string_view bytes) {
  std::string text;
  // EVP_EncodeBlock takes an int length; larger inputs go in whole groups.
  constexpr std::size_t kPiece = 3 * 1024 * 1024;
  while (!bytes.empty()) {
    const std::string_view piece = bytes.substr(0, kPiece);
    bytes.remove_prefix(piece.size());
    const std::size_t at = text.size();
    // Four characters per started group of three bytes plus one for the NUL that EVP_EncodeBlock
    // ends with; 4 bytes need 8 + 1, and the resize below drops that NUL.
    text.resize(at + 4 * ((piece.size() + 2) / 3) + 1);
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + at),
                        reinterpret_cast<const unsigned char*>(piece.data()),
                        static_cast<int>(piece.size()));
    text.resize(at + static_cast<std::size_t>(written));
  }
  return text;
}

}  // namespace quillory::shell

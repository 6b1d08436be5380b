#pragma once
// Standard Base64 (RFC 4648), padded with "=", no line breaks.

#include <string>
#include <string_view>

namespace quillory::shell {

std::string base64_encode(std::string_view bytes);

}  // namespace quillory::shell

#pragma once
// Compact JSON text for the page, as the JSON library writes it.

#include <string>

#include <nlohmann/json.hpp>

namespace quillory::shell {

// `value` as JSON text. The texts are meant to be UTF-8 already; a slip is
// written with U+FFFD rather than throwing.
template <class Json>
std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillory::shell

#include "shell/isolated_name.h"

#include <cstddef>
#include <optional>

#include "shell/utf8_scalar.h"

namespace quillory::shell {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopIsolate = "\u2069";

// What a break inside the name is shown as, or empty for anything else.
std::string_view break_symbol(char32_t c) {
  switch (c) {
    case U'\n': return "\u240A";
    case U'\r': return "\u240D";
    case U'\x1C': case U'\x1D': case U'\x1E':  // separators that end a paragraph
    case U'\x85': case U'\u2028': case U'\u2029': return "\u2424";
    default: return {};
  }
}

bool opens_isolate(char32_t c) { return c == U'\u2066' || c == U'\u2067' || c == U'\u2068'; }

}  // namespace

std::string isolated_name(std::string_view name) {
  std::string out(kFirstStrongIsolate);
  std::size_t open = 0;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> c = next_scalar(name, at);
    if (!c) {
      out += name[at++];  // a byte that is not UTF-8 passes as it is
      continue;
    }
    const std::string_view bytes = name.substr(start, at - start);
    if (const std::string_view symbol = break_symbol(*c); !symbol.empty()) {
      out += symbol;
    } else if (*c == U'\u2069') {
      if (open == 0) continue;  // would end the isolate around the name
      --open;
      out += bytes;
    } else {
      if (opens_isolate(*c)) ++open;
      out += bytes;
    }
  }
  for (; open > 0; --open) out += kPopIsolate;
  out += kPopIsolate;
  return out;
}

}  // namespace quillory::shell

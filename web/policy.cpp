#include "web/embedded.h"

namespace quillory::web {

std::string_view content_security_policy_file();

std::string_view content_security_policy() {
  // Trimmed as make_page_root.py trims it for the meta element.
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  std::string_view text = content_security_policy_file();
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace quillory::web

/*
 * Fills argument templates by scanning each element once from left to right, copying text up to
 * each brace and replacing a recognized placeholder with its value. build_run_args applies this to
 * every template element. An unrecognized brace is copied alone and scanning resumes just after
 * it.
 */
#include "shell/run_template.h"

namespace quillory::shell {

std::string fill_arg_template(std::string_view element, std::string_view input,
                              std::string_view report, std::string_view export_dir) {
  struct Placeholder {
    std::string_view name;
    std::string_view value;
  };
  const Placeholder placeholders[] = {
      {"{input}", input}, {"{report}", report}, {"{exportDir}", export_dir}};
  std::string filled;
  std::size_t at = 0;
  while (at < element.size()) {
    const std::size_t open = element.find('{', at);
    // When no brace remains, open is npos, so the length is huge and substr clamps it to the rest
    // of the element.
    filled += element.substr(at, open - at);
    if (open == std::string_view::npos) break;
    at = open;
    const Placeholder* hit = nullptr;
    for (const Placeholder& placeholder : placeholders) {
      // The names don't prefix one another, so at most one can match at a given brace.
      if (element.substr(at).starts_with(placeholder.name)) hit = &placeholder;
    }
    if (hit != nullptr) {
      filled += hit->value;
      at += hit->name.size();
    } else {
      // Copying only the brace lets a name start right after it, so "{{input}}" gives "{" followed
      // by the input.
      filled += '{';
      ++at;
    }
  }
  return filled;
}

std::vector<std::string> build_run_args(std::span<const std::string> template_elements,
                                        std::string_view input, std::string_view report,
                                        std::string_view export_dir) {
  std::vector<std::string> args;
  args.reserve(template_elements.size());
  for (const std::string& element : template_elements) {
    args.push_back(fill_arg_template(element, input, report, export_dir));
  }
  return args;
}

}  // namespace quillory::shell

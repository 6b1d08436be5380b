#pragma once
// A run's argument list from the argument template of its phase.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::shell {

// One element: "{input}", "{report}" and "{exportDir}" replaced by the
// texts, in one pass from left to right, so an inserted text is never
// searched again (an input named "orders {exportDir}.fp5" stays itself).
// Nothing is quoted, trimmed or split.
std::string fill_arg_template(std::string_view element, std::string_view input,
                              std::string_view report, std::string_view export_dir);

// One filled element per template element, in template order.
std::vector<std::string> build_run_args(std::span<const std::string> template_elements,
                                        std::string_view input, std::string_view report,
                                        std::string_view export_dir);

}  // namespace quillory::shell

#include "shell/run_result.h"

#include <nlohmann/json.hpp>

#include "shell/page_path_text.h"

namespace quillory::shell {

std::string run_result_json(const RunResult& result) {
  using Json = nlohmann::ordered_json;
  Json integrity = nullptr;
  if (result.integrity) {
    const IntegrityRecord& record = *result.integrity;
    integrity = Json{{"algorithm", record.algorithm},
                     {"before", record.before},
                     {"after", record.after},
                     {"verified", record.verified}};
    if (record.skipped) integrity["skipped"] = *record.skipped;
  }
  // The texts are valid UTF-8 already; replacing keeps a slip from throwing.
  const auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  // The export folder is a native path and crosses in the page's own form.
  return "{\"exitCode\":" + dump(result.exitCode) + ",\"reportJson\":" + dump(result.reportJson) +
         ",\"stderr\":" + dump(result.stderrText) + ",\"stdout\":" + dump(result.stdoutText) +
         ",\"exportDir\":" + page_text_json(result.exportDir) + ",\"integrity\":" +
         dump(integrity) + (result.reportCopy ? ",\"reportCopy\":" + dump(*result.reportCopy) : "") +
         "}";
}

}  // namespace quillory::shell

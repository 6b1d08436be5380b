/*
 * Turns a run's reply into one compact JSON object for the page by concatenating each field's
 * encoded text in a fixed key order. The integrity record is built as an ordered JSON object so
 * its keys keep insertion order, and it becomes null when absent.
 */
#include "shell/run_result.h"

#include <nlohmann/json.hpp>

#include "shell/json_text.h"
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
    // Only a present skipped note adds a key, and it lands after verified.
    if (record.skipped) integrity["skipped"] = *record.skipped;
  }
  const auto text = [](const Json& value) { return json_text(value); };
  // The export folder is a native path and crosses in the page's own form.
  return "{\"exitCode\":" + text(result.exitCode) + ",\"reportJson\":" + text(result.reportJson) +
         ",\"stderr\":" + text(result.stderrText) + ",\"stdout\":" + text(result.stdoutText) +
         ",\"exportDir\":" + page_text_json(result.exportDir) + ",\"integrity\":" +
         text(integrity) + (result.reportCopy ? ",\"reportCopy\":" + text(*result.reportCopy) : "") +
         "}";
}

}  // namespace quillory::shell

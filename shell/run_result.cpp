#include "shell/run_result.h"

#include <nlohmann/json.hpp>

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
  Json reply{{"exitCode", result.exitCode},     {"reportJson", result.reportJson},
                   {"stderr", result.stderrText},     {"stdout", result.stdoutText},
                   {"exportDir", result.exportDir},   {"integrity", std::move(integrity)}};
  if (result.reportCopy) reply["reportCopy"] = *result.reportCopy;
  // Every text is valid UTF-8 already; replacing keeps a slip from throwing.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillory::shell

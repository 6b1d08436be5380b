#include "run/run_summaries.h"

namespace quillory {

std::optional<std::string> saved_summary(const RunRequest& request, const RunSummary& summary) {
  if (request.preview_rows) return std::nullopt;
  if (summary.recovered == 0 || summary.recovered >= summary.total) return std::nullopt;
  std::string text = "Saved ";
  text += std::to_string(summary.recovered);
  text += " of ";
  text += std::to_string(summary.total);
  text += " files. ";
  text += std::to_string(summary.total - summary.recovered);
  text +=
      " could not be recovered or saved; the report says why for each. Your originals have not "
      "been touched.";
  return text;
}

std::optional<std::string> nothing_saved_summary(const RunRequest& request,
                                                 const RunSummary& summary) {
  if (request.preview_rows || summary.recovered != 0) return std::nullopt;
  return std::string(
      "Nothing was saved: no file could be recovered and written to the folder you chose. Your "
      "original has not been touched.");
}

}  // namespace quillory

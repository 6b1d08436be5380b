/*
 * Builds the closing message of an export run that did not save every file. saved_summary speaks
 * when at least one file was saved in full or in part but not all were recovered.
 * nothing_saved_summary speaks when none was. Preview runs get neither.
 */
#include "run/run_summaries.h"

namespace quillory {

std::optional<std::string> saved_summary(const RunRequest& request, const RunSummary& summary) {
  if (request.preview_rows) return std::nullopt;
  if (summary.recovered == 0 && summary.partly_saved == 0) return std::nullopt;
  // When every file was recovered there is nothing to report. This check also keeps the unsigned
  // total - recovered below from wrapping.
  if (summary.recovered >= summary.total) return std::nullopt;
  std::string text = "Saved ";
  text += std::to_string(summary.recovered);
  text += " of ";
  text += std::to_string(summary.total);
  // This is the plain form. For example, 1 of 3 gives "Saved 1 of 3 files. 2 could not be
  // recovered or saved".
  if (summary.partly_saved == 0) {
    text += " files. ";
    text += std::to_string(summary.total - summary.recovered);
    text +=
        " could not be recovered or saved; the report says why for each. Your originals have "
        "not been touched.";
    return text;
  }
  // Files saved in part have exports on disk: counted apart, never as nothing.
  text += " files in full and ";
  text += std::to_string(summary.partly_saved);
  text += " in part. ";
  // Files saved in part are among the failed, so they stay in this count. With 1 of 4 recovered
  // and 2 saved in part, it reports 3.
  text += std::to_string(summary.total - summary.recovered);
  text +=
      " could not be recovered or saved in full; the report says why for each and lists what was "
      "written. Your originals have not been touched.";
  return text;
}

std::optional<std::string> nothing_saved_summary(const RunRequest& request,
                                                 const RunSummary& summary) {
  // Any file saved in full or in part rules this message out, so it never overlaps saved_summary.
  // A run with a total of zero still gets it.
  if (request.preview_rows || summary.recovered != 0 || summary.partly_saved != 0) {
    return std::nullopt;
  }
  return std::string(
      "Nothing was saved: no file could be recovered and written to the folder you chose. Your "
      "original has not been touched.");
}

}  // namespace quillory

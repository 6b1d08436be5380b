#include "shell/run_rescue.h"

#include <filesystem>

#include "run/export_saving.h"
#include "run/fs_platform.h"
#include "run/path_text.h"
#include "shell/app_paths.h"
#include "shell/export_folder_guard.h"
#include "shell/integrity.h"
#include "shell/manifest_args.h"
#include "shell/run_template.h"
#include "shell/utf8_file.h"

namespace quillory::shell {
namespace {

namespace fs = std::filesystem;

bool exists_following_links(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

// Creates `folder` and its missing parents; an existing folder is fine, and
// the empty path names nothing to create.
std::error_code create_folders(const fs::path& folder) {
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  return error;
}

// The working folder's report is gone with the next run, so an export that
// saved something keeps a copy beside its files, as the run's own texts
// promise. It takes a free name and never replaces a file.
std::optional<std::string> keep_report_copy(const RescueArgs& args, std::int32_t exit_code,
                                            const std::string& report_json) {
  if (args.phase != "export" || !args.exportDir || args.exportDir->empty()) return std::nullopt;
  if (exit_code != kExitSuccess && exit_code != kExitPartlySaved) return std::nullopt;
  if (report_json.empty()) return std::nullopt;
  const auto saved =
      save_export_file(join_export_path(fs::path(*args.exportDir), "recovery-report.json"),
                       report_json);
  if (!saved) return std::nullopt;
  return path_display_text(*saved);
}

// Compared by canonical components: the item itself and, for a link, where
// it leads. A working folder that does not exist yet holds nothing.
bool lies_in_working_folder(const fs::path& input, const fs::path& working) {
  std::error_code error;
  const fs::path canonical_working = fs::weakly_canonical(working, error);
  if (error) return false;
  const fs::path absolute = fs::absolute(input, error);
  if (error) return false;
  const fs::path entry =
      fs::weakly_canonical(absolute.parent_path(), error) / absolute.filename();
  if (!error && lies_inside(entry, canonical_working)) return true;
  const auto target = canonical_path(input);
  return target && lies_inside(*target, canonical_working);
}

}  // namespace

std::string input_in_working_folder_text(const fs::path& input) {
  return "\u201c" + path_display_text(input) +
         "\u201d is in Quillory's own working folder, which is emptied at the start of every run, "
         "so it can't be read from there. Nothing has been changed. Move it somewhere else, such "
         "as your Documents folder, and choose it again.";
}

std::expected<RunResult, std::string> run_rescue(const RescueArgs& args,
                                                 const AppDataResolver& app_data) {
  return run_rescue(args, app_data, [](std::span<const std::string> run_args) {
    return run_in_process(run_args);
  });
}

std::expected<RunResult, std::string> run_rescue(const RescueArgs& args,
                                                 const AppDataResolver& app_data,
                                                 const InProcessRun& run) {
  const auto working = app_data.resolve("preview-staging");
  if (!working) return std::unexpected("Could not resolve a working folder: " + working.error());

  const auto run_template = phase_arguments(args.phase);
  if (!run_template) return std::unexpected(run_template.error());

  const fs::path input(args.inputPath);
  if (!exists_following_links(input)) {
    return std::unexpected("The chosen item no longer exists: " + path_display_text(input));
  }
  // The working folder is cleared below: an input inside it would go with it.
  if (lies_in_working_folder(input, *working)) {
    return std::unexpected(input_in_working_folder_text(input));
  }

  if (auto guard =
          export_folder_guard(args.exportDir.has_value(), args.overwriteConfirmed, args.exportDir);
      !guard) {
    return std::unexpected(guard.error());
  }

  // Only now is anything on disk touched. A leftover that cannot be removed
  // stays next to the new run's files.
  std::error_code ignored;
  fs::remove_all(*working, ignored);
  if (const std::error_code error = create_folders(*working)) {
    return std::unexpected("Could not prepare the working folder: " +
                           platform::system_error_text(error));
  }
  const fs::path report = *working / "recovery-report.json";

  std::string export_text;
  if (args.exportDir) {
    if (const std::error_code error = create_folders(fs::path(*args.exportDir))) {
      return std::unexpected("Could not create the export folder: " +
                             platform::system_error_text(error));
    }
    export_text = *args.exportDir;
  } else {
    const fs::path exports = *working / "exports";
    if (const std::error_code error = create_folders(exports)) {
      return std::unexpected("Could not prepare the preview folder: " +
                             platform::system_error_text(error));
    }
    export_text = exports.native();
  }

  // Paths go to the run as their bytes; only what is shown is made readable.
  const std::vector<std::string> run_args =
      build_run_args(*run_template, args.inputPath, report.native(), export_text);

  std::optional<std::string> before = integrity_before(input);
  const RunOutput output = run(run_args);
  IntegrityRecord integrity = integrity_after(input, std::move(before));

  RunResult result;
  result.exitCode = output.exitCode;
  result.reportJson = read_utf8_file(report).value_or(std::string());
  result.stderrText = output.stderrText;
  result.stdoutText = output.stdoutText;
  result.exportDir = args.exportDir.value_or(std::string());
  result.integrity = std::move(integrity);
  result.reportCopy = keep_report_copy(args, output.exitCode, result.reportJson);
  return result;
}

}  // namespace quillory::shell

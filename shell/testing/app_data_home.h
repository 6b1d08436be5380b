#pragma once
// Points XDG_DATA_HOME at a fresh folder for one test and puts the
// variables back afterwards.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "run/testing/temp_folder.h"

namespace quillory::shell::testing {

class AppDataHome {
 public:
  // `leaf`, when given, is a folder inside the test folder that the
  // variable names instead (a name that is not UTF-8, say).
  explicit AppDataHome(const std::string& leaf = {})
      : root_(leaf.empty() ? folder_.path() : folder_.path() / leaf),
        xdg_(saved("XDG_DATA_HOME")),
        home_(saved("HOME")) {
    std::filesystem::create_directories(root_);
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  AppDataHome(const AppDataHome&) = delete;
  AppDataHome& operator=(const AppDataHome&) = delete;
  ~AppDataHome() {
    restore("XDG_DATA_HOME", xdg_);
    restore("HOME", home_);
  }

  // Leaves the resolver nothing to go by.
  void forget() {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
  }

  // The folder the data-home variable points at (parent of the app folder).
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path app_folder() const { return root_ / "com.tollerby.quillory"; }
  std::filesystem::path working() const { return app_folder() / "preview-staging"; }
  // A folder outside the application-data folder, for inputs and exports.
  std::filesystem::path outside() const {
    std::filesystem::create_directories(root_ / "outside");
    return root_ / "outside";
  }

 private:
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  quillory::testing::TempFolder folder_;
  std::filesystem::path root_;
  std::optional<std::string> xdg_;
  std::optional<std::string> home_;
};

}  // namespace quillory::shell::testing

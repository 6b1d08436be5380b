#pragma once
// What the window tests put behind the shell's interfaces: an application
// data folder inside a test folder, a process starter that only records,
// dialogs that answer from a script, and worker threads that are joined.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/app_data.h"
#include "shell/dialogs.h"
#include "shell/dispatch.h"
#include "shell/process_start.h"

namespace quillory::shell::gtk::testing {

class FolderAppData final : public AppDataResolver {
 public:
  explicit FolderAppData(std::filesystem::path base) : base_(std::move(base)) {}
  std::filesystem::path folder() const { return base_ / kAppIdentifier; }
  // Only while no command runs.
  void move_to(std::filesystem::path base) { base_ = std::move(base); }
  const std::filesystem::path& base() const { return base_; }
  std::expected<std::filesystem::path, std::string> resolve(
      const std::filesystem::path& relative) const override {
    return relative.empty() ? folder() : folder() / relative;
  }

 private:
  std::filesystem::path base_;
};

class RecordingStarter final : public ProcessStarter {
 public:
  std::expected<void, std::string> start_detached(const std::string& program,
                                                  const std::string& argument) override {
    const std::lock_guard lock(mutex_);
    started_.emplace_back(program, argument);
    return {};
  }
  std::vector<std::pair<std::string, std::string>> started() const {
    const std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> started_;
};

// Answers each dialog with the next scripted answer (cancel / no when the
// script is empty) and records what was asked, and on which thread.
class ScriptedDialogs final : public Dialogs {
 public:
  struct PathRequest {
    bool folder = false;
    std::optional<FileFilter> filter;
  };

  std::queue<std::optional<std::string>> paths;
  // When set, the pickers are shown by these dialogs instead of answered
  // from `paths`.
  Dialogs* real_picker = nullptr;
  std::queue<bool> answers;
  std::vector<PathRequest> path_requests;
  std::vector<std::string> questions;
  std::vector<std::thread::id> threads;

  void pick_path(bool folder, const std::optional<FileFilter>& filter,
                 std::function<void(std::optional<std::string>)> done) override {
    path_requests.push_back({folder, filter});
    threads.push_back(std::this_thread::get_id());
    if (real_picker != nullptr) return real_picker->pick_path(folder, filter, std::move(done));
    std::optional<std::string> path;
    if (!paths.empty()) {
      path = paths.front();
      paths.pop();
    }
    done(path);
  }
  // While set, a question stays open in `held` until the test answers it.
  bool hold_questions = false;
  std::function<void(bool)> held;
  // When set, questions are shown by these dialogs instead of answered from
  // `answers`.
  Dialogs* real_question = nullptr;

  void ask_yes_no(const std::string& message, std::function<void(bool)> done) override {
    questions.push_back(message);
    threads.push_back(std::this_thread::get_id());
    if (real_question != nullptr) return real_question->ask_yes_no(message, std::move(done));
    if (hold_questions) {
      held = std::move(done);
      return;
    }
    bool yes = false;
    if (!answers.empty()) {
      yes = answers.front();
      answers.pop();
    }
    done(yes);
  }
};

// A thread per task, all joined when the runner goes.
class JoiningTaskRunner final : public TaskRunner {
 public:
  ~JoiningTaskRunner() override {
    for (std::thread& thread : threads_) thread.join();
  }
  std::expected<void, std::string> spawn(std::function<void()> task) override {
    threads_.emplace_back(std::move(task));
    return {};
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace quillory::shell::gtk::testing

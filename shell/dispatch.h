#pragma once
// The one entry through which the page reaches the program's four commands.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/app_data.h"
#include "shell/process_start.h"

namespace quillory::shell {

// What a command answers: the JSON text of its result, or a failure text.
struct CommandReply {
  bool ok = false;
  std::string text;
};

// Runs tasks on worker threads; never runs one on the calling thread.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Starts `task`, or gives the system's error text when no worker could be
  // had (the task then never runs).
  virtual std::expected<void, std::string> spawn(std::function<void()> task) = 0;
};

// What the commands may use of the world outside.
struct ShellServices {
  const AppDataResolver& app_data;
  ProcessStarter& processes;
};

// Called exactly once per started command: on the worker thread, or on the
// calling thread when no worker could be started for it.
using ReplyFunction = std::function<void(CommandReply)>;

// Starts the command `name` as a task on `tasks` and answers true at once,
// or declines an unknown name with false (reply is not called then). The
// task decodes `args_json` (a JSON object), runs the command and calls
// `reply`; a missing key or a value of the wrong type is answered with the
// invalid-args text and the command does not run. When the task cannot be
// started, only this call fails: `reply` gets the task-start failure text.
bool dispatch_command(std::string_view name, std::string args_json, ShellServices services,
                      TaskRunner& tasks, ReplyFunction reply);

// The failure of a call whose task could not be started.
std::string task_start_failure_text(std::string_view reason);

// "Command {} not found"
std::string command_not_found_text(std::string_view name);

}  // namespace quillory::shell

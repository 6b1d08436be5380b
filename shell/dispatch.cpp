/*
 * Routes a page command by name to its body and runs that body as a task. dispatch_command looks
 * the name up in a fixed table. It then hands the task runner a closure that owns the argument
 * text and a shared reply. Each body reads its arguments first; on a fault it answers with
 * invalid_args_text and does not run the command. Otherwise it calls the command and turns the
 * result into JSON text, or passes the failure text through. The reply comes from the task, or
 * from the calling thread when the task cannot be started.
 */
#include "shell/dispatch.h"

#include <array>
#include <exception>
#include <memory>
#include <new>

#include <nlohmann/json.hpp>

#include "run/fs_platform.h"
#include "shell/command_args.h"
#include "shell/json_text.h"
#include "shell/reveal.h"
#include "shell/run_rescue.h"
#include "shell/text_snippet.h"
#include "shell/thumbnails.h"

namespace quillory::shell {
namespace {

using Body = CommandReply (*)(std::string_view name, std::string_view args,
                              const ShellServices& services);

CommandReply succeeded(std::string json) { return {true, std::move(json)}; }
CommandReply failed(std::string text) { return {false, std::move(text)}; }

// A successful run is serialised with run_result_json; a run failure's text goes to the page
// unchanged.
CommandReply run_rescue_body(std::string_view name, std::string_view json,
                             const ShellServices& services) {
  const auto args = read_rescue_args(json);
  if (!args) return failed(invalid_args_text(name, args.error()));
  const auto result = run_rescue(*args, services.app_data);
  return result ? succeeded(run_result_json(*result)) : failed(result.error());
}

CommandReply make_thumbnails_body(std::string_view name, std::string_view json,
                                  const ShellServices& services) {
  const auto args = read_thumbnail_args(json);
  if (!args) return failed(invalid_args_text(name, args.error()));
  const auto thumbnails = make_thumbnails(args->paths, args->maxEdge, services.app_data);
  return thumbnails ? succeeded(thumbnails_json(*thumbnails)) : failed(thumbnails.error());
}

CommandReply reveal_in_folder_body(std::string_view name, std::string_view json,
                                   const ShellServices& services) {
  const auto args = read_reveal_args(json);
  if (!args) return failed(invalid_args_text(name, args.error()));
  const auto revealed = reveal_in_folder(args->path, services.app_data, services.processes);
  // The reveal has no result value, so success answers with the JSON text null.
  return revealed ? succeeded("null") : failed(revealed.error());
}

CommandReply read_text_snippet_body(std::string_view name, std::string_view json,
                                    const ShellServices& services) {
  const auto args = read_snippet_args(json);
  if (!args) return failed(invalid_args_text(name, args.error()));
  auto text = read_text_snippet(args->path, args->maxChars, services.app_data);
  if (!text) return failed(text.error());
  // Moved, not copied: the text can be as large as the file.
  return succeeded(json_text(nlohmann::json(std::move(*text))));
}

// Table row holding the exact command name and its body; the name is also handed to the body for
// its fault texts.
struct Command {
  std::string_view name;
  Body body;
};

// Lengths 10, 15, 16 and 17 bytes: the length alone picks the candidate.
constexpr std::array<Command, 4> kCommands{{
    {"run_rescue", run_rescue_body},
    {"make_thumbnails", make_thumbnails_body},
    {"reveal_in_folder", reveal_in_folder_body},
    {"read_text_snippet", read_text_snippet_body},
}};

// Returns at the first entry whose length matches and compares bytes only there. For example,
// make_thumbnail (14 bytes) matches no length, and make_thumbnailss (16) lands on reveal_in_folder
// and compares unequal. This lookup is correct only while every name in kCommands has its own
// length.
const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name.size() == name.size()) return command.name == name ? &command : nullptr;
  }
  return nullptr;
}

}  // namespace

bool dispatch_command(std::string_view name, std::string args_json, ShellServices services,
                      TaskRunner& tasks, ReplyFunction reply) {
  const Command* command = find_command(name);
  if (command == nullptr) return false;
  // Shared with the task, so that a task that never starts is still answered.
  const auto shared_reply = std::make_shared<ReplyFunction>(std::move(reply));
  std::expected<void, std::string> started;
  try {
    // The closure copies the command pointer, which points into the static table and so outlives
    // the task, and takes ownership of the moved argument text.
    started = tasks.spawn([command, args = std::move(args_json), services, shared_reply] {
      CommandReply answer;
      try {
        answer = command->body(command->name, args, services);
      } catch (const std::exception& error) {
        // Nothing a command does is meant to throw; the page still gets an answer.
        answer = failed("internal: command " + std::string(command->name) +
                        " failed unexpectedly: " + error.what());
      }
      (*shared_reply)(std::move(answer));
    });
  } catch (const std::bad_alloc&) {
    // Building or queuing the task can throw bad_alloc; that is turned into the same failure path
    // as a refused start.
    started = std::unexpected(
        platform::system_error_text(std::make_error_code(std::errc::not_enough_memory)));
  }
  // No task will answer, so the reply is sent here on the calling thread; the call still returns
  // true because the name was known.
  if (!started) (*shared_reply)(failed(task_start_failure_text(started.error())));
  return true;
}

std::string task_start_failure_text(std::string_view reason) {
  return "Could not start the command: " + std::string(reason);
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace quillory::shell

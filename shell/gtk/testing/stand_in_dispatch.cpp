// Temporary: answers the four command names by echoing their arguments
// until the real dispatch lands.
#include <chrono>
#include <thread>

#include "shell/dispatch.h"

namespace quillory::shell {

bool dispatch_command(std::string_view name, std::string args_json, ShellServices,
                      TaskRunner& tasks, ReplyFunction reply) {
  if (name != "run_rescue" && name != "make_thumbnails" && name != "reveal_in_folder" &&
      name != "read_text_snippet") {
    return false;
  }
  const bool slow = name == "run_rescue";
  tasks.spawn([slow, args = std::move(args_json), reply = std::move(reply)] {
    if (slow) std::this_thread::sleep_for(std::chrono::seconds(3));
    reply({true, args});
  });
  return true;
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace quillory::shell

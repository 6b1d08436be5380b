// Exploration only: markup variants as WebKitGTK exposes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/test_services.h"
#include "shell/gtk/testing/window_harness.h"
#include "shell/gtk/testing/window_suite.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;

const fs::path kShots = fs::path(QUILLORY_TEST_ARTIFACTS) / "reading";
const fs::path kTreeScript = QUILLORY_PAGE_TREE_SCRIPT;
const fs::path kSystemPython = QUILLORY_SYSTEM_PYTHON;

class Explore : public WindowSuite<RecordingStarter, JoiningTaskRunner> {};

TEST_F(Explore, Variants) {
  const char* html = std::getenv("EXPLORE_HTML");
  ASSERT_NE(html, nullptr);
  page_json("document.getElementById('app').innerHTML = args.h; return 'null';", {{"h", html}});
  pump_for(1.0);
  fs::create_directories(kShots);
  run_tool({kSystemPython.string(), kTreeScript.string(), (kShots / "explore.txt").string(), "3",
            R"([{"role":"nothing"}])"});
}

}  // namespace
}  // namespace quillory::shell::gtk

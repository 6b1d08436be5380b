// The page in the real window as a screen reader reads it (the accessibility
// tree over AT-SPI): the chosen file, the tallies and the "How we checked"
// toggle with its state. And names that hold direction controls (U+202E):
// shown apart from the text around them, which keeps its order on screen.
// Pictures of the screens go to test-artifacts/reading/.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/page_suite.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;
using quillory::testing::TempFolder;
using quillory::testing::write_table_file;

const fs::path kShots = fs::path(QUILLORY_TEST_ARTIFACTS) / "reading";
const fs::path kTreeScript = QUILLORY_PAGE_TREE_SCRIPT;
const fs::path kSystemPython = QUILLORY_SYSTEM_PYTHON;
// Where the text around a name lands on the screen (see the file).
const fs::path kOrderCheck = QUILLORY_ORDER_CHECK_SCRIPT;

constexpr const char* kDash = "\xE2\x80\x94";
constexpr const char* kOverride = "\xE2\x80\xAE";  // U+202E, right-to-left override

const std::string kZoneName = std::string("Choose your FileMaker database file ") + kDash +
                              " press Enter to browse, or drag a file here";

class PageReadingTest : public PageSuite {
 protected:
  static void shot(const std::string& name) {
    settle();
    GdkPixbuf* picture = save_window_picture(view(), window(), kShots / (name + ".png"));
    ASSERT_NE(picture, nullptr) << name;
    g_object_unref(picture);
  }

  // The accessibility tree holds a node matching each of `nodes` (see
  // testing/page_tree.py); what it held is kept beside the pictures.
  static void expect_in_tree(const std::string& screen, const json& nodes) {
    fs::create_directories(kShots);
    const fs::path seen = kShots / ("tree-" + screen + ".txt");
    EXPECT_EQ(run_tool({kSystemPython.string(), kTreeScript.string(), seen.string(), "20",
                        nodes.dump()}),
              0)
        << screen << ": not all of these in " << seen << ": " << nodes.dump();
  }

  static void expect_order_around(const std::string& selector, const std::string& name) {
    const std::string check =
        quillory::testing::read_file(kOrderCheck) + "\nreturn await order_around_name(args);";
    EXPECT_EQ(page_json(check, {{"s", selector}, {"name", name}}), json::array())
        << selector;
  }

  // A drop as the shell delivers it to the page.
  static void drop(const std::vector<std::string>& paths) {
    page_json(R"(dispatchEvent(new CustomEvent("quillory-drag-drop",
                   { detail: { type: "drop", paths: args.paths } }));
                 return "null";)",
              {{"paths", paths}});
    settle();
  }
};

TEST_F(PageReadingTest, ScreenReaderGetsTheChosenFileTheTalliesAndTheToggleState) {
  TempFolder files;
  const fs::path input = files / "Members 2004.fp5";
  write_table_file(input, quillory::testing::people_spec());

  ASSERT_NO_FATAL_FAILURE(choose(input));
  // Named by its fixed label, the zone is described by the chosen file.
  expect_in_tree("chosen", json::array({json{{"role", "push button"},
                                              {"name", kZoneName},
                                              {"description", input.string()}}}));

  click("#scan-btn");
  ASSERT_EQ(wait_phase("preview"), "preview");
  expect_in_tree("preview", json::array({
                                json{{"role", "list item"}, {"text", "1 table"}},
                                json{{"role", "list item"}, {"text", "3 fields"}},
                                json{{"role", "list item"}, {"text", "3 records"}},
                                json{{"role", "push button"},
                                     {"name", "How we checked"},
                                     {"states", json::array({"expandable", "focusable"})},
                                     {"not_states", json::array({"expanded"})}},
                            }));
  shot("preview-960x760");
  const json first_note = text("#checks-list li");
  ASSERT_TRUE(first_note.is_string() && !first_note.empty()) << first_note;

  // The real keyboard opens it; the tree tells so, and holds the notes.
  ASSERT_EQ(run_tool({"xdotool", "windowactivate", "--sync", std::to_string(xid())}), 0);
  ASSERT_EQ(page_json(R"(const toggle = document.getElementById("checks-toggle");
                         toggle.scrollIntoView({ block: "center" }); toggle.focus();
                         return JSON.stringify(document.activeElement === toggle);)"),
            true);
  ASSERT_EQ(run_tool({"xdotool", "key", "--clearmodifiers", "space"}), 0);
  expect_in_tree("preview-checks-open",
                 json::array({json{{"role", "push button"},
                                   {"name", "How we checked"},
                                   {"states", json::array({"expandable", "expanded"})}},
                              json{{"role", "list item"}, {"text", first_note.get<std::string>()}}}));
  EXPECT_EQ(page_json(R"(return JSON.stringify(document.getElementById("checks-list").checkVisibility());)"),
            true);
  shot("preview-checks-open-960x760");

  // Closed again: the notes leave the screen.
  ASSERT_EQ(run_tool({"xdotool", "key", "--clearmodifiers", "Return"}), 0);
  expect_in_tree("preview-checks-closed",
                 json::array({json{{"role", "push button"},
                                   {"name", "How we checked"},
                                   {"states", json::array({"expandable"})},
                                   {"not_states", json::array({"expanded"})}}}));
  EXPECT_EQ(page_json(R"(return JSON.stringify(document.getElementById("checks-list").checkVisibility());)"),
            false);

  resize_to(720, 560);
  page_json(R"(document.querySelector("main").scrollTop = 0; return "null";)");
  shot("preview-720x560");
}

TEST_F(PageReadingTest, NamesWithDirectionControlsLeaveTheTextAroundThemInOrder) {
  TempFolder files;
  // Shown raw, this name turns the rest of its sentence around.
  const std::string name = std::string(kOverride) + "gpj.fp5";
  const fs::path input = files / name;
  write_table_file(input, quillory::testing::people_spec());

  ASSERT_NO_FATAL_FAILURE(choose(input));
  drop({(files / "notes.txt").string(), input.string()});
  expect_order_around("#drop-msg .drop-msg.info", name);
  shot("names-drop-note");
  const std::string refused = std::string(kOverride) + "txt.fp5.txt";
  drop({(files / refused).string()});
  expect_order_around("#drop-msg .drop-msg.warn", refused);
  shot("names-drop-refused");

  click("#scan-btn");
  ASSERT_EQ(wait_phase("preview"), "preview");
  expect_order_around(".headline", name);
  shot("names-preview");

  click("[data-action=reset]");
  ASSERT_EQ(wait_phase("idle"), "idle");
  const fs::path gone = files / (std::string(kOverride) + "enog.fp5");
  ASSERT_NO_FATAL_FAILURE(choose(gone));
  click("#scan-btn");
  ASSERT_EQ(wait_phase("error"), "error");
  expect_order_around(".friendly-error p", gone.string());
  shot("names-error");
}

}  // namespace
}  // namespace quillory::shell::gtk

#pragma once
// One window on the page for tests that walk its screens with real files:
// waiting for a phase, reading texts, clicking, choosing files and folders
// through the scripted pickers, and pictures of each screen at the usual and
// the smallest window size, checked for what a user would call broken.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/test_services.h"
#include "shell/gtk/testing/window_harness.h"
#include "shell/gtk/testing/window_suite.h"

namespace quillory::shell::gtk::testing {

// The page's warning that the input's checksum changed during the `run`
// ("scan" or "export"), from the digests taken before and after.
inline std::string checksum_changed_line(const std::string& run, const std::string& before,
                                         const std::string& after) {
  return "Heads-up: the file's checksum changed during the " + run + " (before " +
         before.substr(0, 12) + "\u2026, after " + after.substr(0, 12) +
         "\u2026). Please tell us \u2014 this should never happen.";
}

// The page's warning that names a file which changed while the run read it.
inline std::string changed_file_line(const std::string& name) {
  return "Heads-up: \u201c" + name +
         "\u201d changed while it was being read \u2014 another program may be writing to it. "
         "What was read may not match the file as it is now; try again when nothing else has it "
         "open.";
}

// For the process starter and task runner a suite chooses; PageSuite below
// is the usual pair. A suite with a watcher of its own sets up with
// set_up_suite() and checks it in its own TearDown.
template <typename Starter, typename Tasks>
class PageSuiteOf : public WindowSuite<Starter, Tasks> {
  using Base = WindowSuite<Starter, Tasks>;

 protected:
  using Base::dialogs_;
  using Base::page_json;
  using Base::view;
  using Base::window;
  using Base::window_;
  using Base::xid;

  static void SetUpTestSuite() { set_up_suite(kWatcher); }

  // The suite's window, with `watcher` run at the start of every load of
  // the page.
  static void set_up_suite(const char* watcher) {
    Base::SetUpTestSuite();
    if (window_ == nullptr) return;
    WebKitUserScript* script =
        webkit_user_script_new(watcher, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view()),
                                           script);
    webkit_user_script_unref(script);
  }

  // The first screen of a freshly loaded page at the usual size, with no
  // scripted answers left.
  void SetUp() override {
    resize_to(960, 760);
    webkit_web_view_reload(view());
    ASSERT_TRUE(wait_for_load(view()));
    ASSERT_EQ(wait_phase("idle"), "idle");
    dialogs_->paths = {};
    dialogs_->answers = {};
    dialogs_->path_requests.clear();
    dialogs_->questions.clear();
    dialogs_->hold_questions = false;
    dialogs_->held = nullptr;
    dialogs_->real_question = nullptr;
  }

  // Whatever the test did, the page raised no error and broke no policy.
  void TearDown() override {
    EXPECT_EQ(page_json("return JSON.stringify(window.pageWatch);"),
              nlohmann::json::parse(R"({"violations":[],"errors":[]})"));
  }

  // The phase shown once it is `want` or the error screen, or when `seconds`
  // passed. An unexpected error screen is told in full.
  static std::string wait_phase(const std::string& want, double seconds = 45) {
    const nlohmann::json phase = page_json(R"(
      const deadline = Date.now() + args.seconds * 1000;
      const now = () => document.querySelector("main")?.dataset.phase ?? "";
      while (now() !== args.want && now() !== "error" && Date.now() < deadline) {
        await new Promise((done) => setTimeout(done, 20));
      }
      return JSON.stringify(now());)",
                                           {{"want", want}, {"seconds", seconds}});
    if (phase == "error" && want != "error") {
      ADD_FAILURE() << "error screen: " << text(".friendly-error").dump();
    }
    return phase.is_string() ? phase.get<std::string>() : "";
  }

  // The text of the first element `selector` finds (null when none), or of
  // all of them.
  static nlohmann::json text(const std::string& selector) {
    return page_json("return JSON.stringify(document.querySelector(args.s)?.textContent ?? null);",
                     {{"s", selector}});
  }
  static nlohmann::json texts(const std::string& selector) {
    return page_json(R"(return JSON.stringify(
                  [...document.querySelectorAll(args.s)].map((el) => el.textContent));)",
                     {{"s", selector}});
  }

  static void click(const std::string& selector) {
    ASSERT_EQ(page_json(R"(const el = document.querySelector(args.s);
                      el?.click(); return JSON.stringify(Boolean(el));)",
                        {{"s", selector}}),
              true)
        << selector;
  }

  static void resize_to(int width, int height) {
    const Rect now = x_client_rect(xid());
    if (now.width == width && now.height == height) return;
    ASSERT_EQ(run_tool({"xdotool", "windowsize", std::to_string(xid()), std::to_string(width),
                        std::to_string(height)}),
              0);
    ASSERT_TRUE(pump_until([&] {
      const Rect client = x_client_rect(xid());
      return client.width == width && client.height == height;
    }, 10));
    settle();
  }

  // Two frames, so that what was changed is laid out and painted.
  static void settle() {
    page_json(R"(await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
                 return "null";)");
  }

  // Pictures of the screen shown, at the usual size and at the smallest,
  // under `folder`; each checked for anything cut off or sticking out.
  static void shots(const std::filesystem::path& folder, const std::string& name) {
    for (const auto& [width, height] : {std::pair{960, 760}, std::pair{720, 560}}) {
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      SCOPED_TRACE(name + " at " + size);
      resize_to(width, height);
      EXPECT_EQ(page_json(kLayoutProblems), nlohmann::json::array());
      GdkPixbuf* picture = save_window_picture(view(), window(), folder / (name + "-" + size + ".png"));
      ASSERT_NE(picture, nullptr);
      EXPECT_GT(sampled_colours(picture), 20u) << "looks blank";
      g_object_unref(picture);
    }
    resize_to(960, 760);
  }

  // Chooses `input` with the file picker; previews it.
  static void choose(const std::filesystem::path& input) {
    dialogs_->paths.push(input.string());
    click("#dropzone");
    ASSERT_EQ(wait_phase("chosen"), "chosen");
  }
  static void preview(const std::filesystem::path& input) {
    ASSERT_NO_FATAL_FAILURE(choose(input));
    click("#scan-btn");
    ASSERT_EQ(wait_phase("preview"), "preview");
  }
  // Exports into `folder`, chosen with the folder picker.
  static void export_into(const std::filesystem::path& folder) {
    dialogs_->paths.push(folder.string());
    click("#export-btn");
  }

  // The three people of the run's tests as people.fp5 in `files`.
  static std::filesystem::path write_people(const quillory::testing::TempFolder& files) {
    const std::filesystem::path path = files / "people.fp5";
    quillory::testing::write_table_file(path, quillory::testing::people_spec());
    return path;
  }

  // What a user would call broken on the screen shown: anything that sticks
  // out of the window or is cut by its box, the badges over the title, the
  // page or its main column scrolling sideways, the footer pushed out of
  // view. (A wide table scrolls inside its own box, on purpose.)
  static constexpr const char* kLayoutProblems = R"(
  const problems = [];
  const width = document.documentElement.clientWidth;
  const height = document.documentElement.clientHeight;
  const name = (el) => `${el.tagName.toLowerCase()}${el.id ? "#" + el.id : ""}` +
    `${el.classList.length ? "." + [...el.classList].join(".") : ""} "${el.textContent.trim().slice(0, 40)}"`;
  for (const el of document.querySelectorAll("#app *")) {
    if (el.closest(".table-wrap")) continue;
    const box = el.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) continue;
    if (box.left < -0.5 || box.right > width + 0.5) problems.push(`${name(el)} sticks out sideways`);
    const overflow = getComputedStyle(el).overflowX;
    if ((overflow === "hidden" || overflow === "clip") && el.scrollWidth > el.clientWidth + 1) {
      problems.push(`${name(el)} cuts its content`);
    }
  }
  const main = document.querySelector("main");
  if (main.scrollWidth > main.clientWidth + 1) problems.push("the main column scrolls sideways");
  if (document.documentElement.scrollWidth > width + 1) problems.push("the page scrolls sideways");
  const footer = document.querySelector(".app-footer").getBoundingClientRect();
  if (footer.bottom > height + 0.5) problems.push("the footer is cut off");
  const title = document.querySelector(".app-title").getBoundingClientRect();
  for (const badge of document.querySelectorAll(".safe-badge")) {
    const b = badge.getBoundingClientRect();
    if (b.left < title.right && title.left < b.right && b.top < title.bottom && title.top < b.bottom) {
      problems.push(`${name(badge)} overlaps the title`);
    }
  }
  return JSON.stringify(problems);)";

 private:
  static constexpr const char* kWatcher = R"(
    window.pageWatch = { violations: [], errors: [] };
    document.addEventListener("securitypolicyviolation",
                              (event) => window.pageWatch.violations.push(event.effectiveDirective));
    window.addEventListener("error", (event) => window.pageWatch.errors.push(String(event.message)));
    window.addEventListener("unhandledrejection",
                            (event) => window.pageWatch.errors.push(`unhandled: ${event.reason}`));
  )";

};

// Processes the page starts only recorded, and a task runner that joins
// its workers.
using PageSuite = PageSuiteOf<RecordingStarter, JoiningTaskRunner>;

}  // namespace quillory::shell::gtk::testing

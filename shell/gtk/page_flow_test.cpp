// The page's whole flow in the real window, through the real commands on
// real files: choosing a database file (scripted pickers), its preview, an
// export equal to the command line's, the question before writing into a
// folder that holds files, showing the folder (a recording xdg-open first
// on PATH), real file drags, and the files the page cannot read. Every
// screen is kept as a picture under test-artifacts/flow/.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "run/path_text.h"
#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/native_dialogs.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/testing/chooser_rows.h"
#include "shell/gtk/testing/file_drag.h"
#include "shell/gtk/testing/page_suite.h"
#include "shell/posix_process_start.h"
#include "shell/run_rescue.h"
#include "shell/sha256_file.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;
using quillory::testing::read_file;
using quillory::testing::samples_folder;
using quillory::testing::TempFolder;
using quillory::testing::write_file;
using quillory::testing::write_table_file;

const fs::path kShots = fs::path(QUILLORY_TEST_ARTIFACTS) / "flow";
const fs::path kProgram = QUILLORY_GUI_PATH;
const fs::path kRolesScript = QUILLORY_PAGE_ROLES_SCRIPT;
const fs::path kSystemPython = QUILLORY_SYSTEM_PYTHON;

constexpr const char* kDash = "\xE2\x80\x94";
constexpr const char* kOpen = "\xE2\x80\x9C";
constexpr const char* kClose = "\xE2\x80\x9D";
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr const char* kCheck = "\xE2\x9C\x93";

const std::string kZoneName = std::string("Choose your FileMaker database file ") + kDash +
                              " press Enter to browse, or drag a file here";
const std::string kReassurance =
    std::string("Your original file is exactly as it was ") + kDash + " nothing has been changed.";
const std::string kUnreadableTitle = std::string("Sorry ") + kDash +
                                     " I can't read this one, and don't worry, I haven't touched "
                                     "your original.";
const std::string kOffer = "Quillory reads .fp3, .FP3, .fp5 or .FP5 files " + std::string(kDash) +
                           " drop one of those and it'll open straight away.";

// The folder of the recording xdg-open, put first on PATH by main().
fs::path opener_folder;

// Each call of the recording xdg-open: its arguments.
std::vector<std::vector<std::string>> opener_calls() {
  std::vector<std::vector<std::string>> calls;
  for (const auto& entry : fs::directory_iterator(opener_folder)) {
    if (!entry.path().filename().string().starts_with("call.")) continue;
    std::vector<std::string> arguments;
    const std::string bytes = read_file(entry.path());
    for (std::size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1) {
      arguments.push_back(bytes.substr(at, end - at));
    }
    calls.push_back(std::move(arguments));
  }
  return calls;
}

void forget_opener_calls() {
  for (const auto& entry : fs::directory_iterator(opener_folder)) {
    if (entry.path().filename().string().starts_with("call.")) fs::remove(entry.path());
  }
}

// Holds the commands back while the test looks at the busy screen.
class GatedTaskRunner final : public TaskRunner {
 public:
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  std::size_t waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size();
  }
  void release() {
    std::vector<std::function<void()>> tasks;
    {
      const std::lock_guard lock(mutex_);
      held_ = false;
      tasks.swap(waiting_);
    }
    for (auto& task : tasks) (void)runner_.spawn(std::move(task));
  }
  std::expected<void, std::string> spawn(std::function<void()> task) override {
    {
      const std::lock_guard lock(mutex_);
      if (held_) {
        waiting_.push_back(std::move(task));
        return {};
      }
    }
    return runner_.spawn(std::move(task));
  }

 private:
  mutable std::mutex mutex_;
  bool held_ = false;
  std::vector<std::function<void()>> waiting_;
  JoiningTaskRunner runner_;
};

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

// Watches the page from the start of every load: policy violations, script
// errors, console errors and warnings, and calls of alert().
constexpr const char* kFlowWatcher = R"(
  window.flowWatch = { violations: [], errors: [], alerts: 0 };
  document.addEventListener("securitypolicyviolation", (event) => {
    window.flowWatch.violations.push(
      `${event.effectiveDirective} blocked ${event.blockedURI} at ${event.sourceFile}:${event.lineNumber}`);
  });
  window.addEventListener("error", (event) => window.flowWatch.errors.push(String(event.message)));
  window.addEventListener("unhandledrejection",
                          (event) => window.flowWatch.errors.push(`unhandled: ${event.reason}`));
  for (const level of ["error", "warn"]) {
    const original = console[level].bind(console);
    console[level] = (...parts) => { window.flowWatch.errors.push(parts.join(" ")); original(...parts); };
  }
  window.alert = () => { window.flowWatch.alerts += 1; };
)";

// One window for the whole suite, with the desktop's own process starter
// (and so the recording xdg-open); the page is loaded afresh for every test.
class PageFlowTest : public PageSuiteOf<PosixProcessStarter, GatedTaskRunner> {
 protected:
  static void SetUpTestSuite() { set_up_suite(kFlowWatcher); }

  // The first screen of a freshly loaded page, in a window of the usual
  // size, with nothing scripted or recorded.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PageSuiteOf::SetUp());
    forget_opener_calls();
  }

  // Whatever the test did, the page kept its policy and ran nothing else.
  void TearDown() override {
    const json watched = page_json("return JSON.stringify(window.flowWatch);");
    EXPECT_EQ(watched["violations"], json::array()) << "policy violations";
    EXPECT_EQ(watched["errors"], json::array()) << "script errors and console messages";
    EXPECT_EQ(watched["alerts"], 0);
    EXPECT_STREQ(webkit_web_view_get_uri(view()), kStartUri);
    tasks_->release();
  }

  // The middle of an element on the screen, scrolled into view first.
  static Point on_screen(const std::string& selector) {
    show(selector);
    const json middle = page_json(R"(
      const box = document.querySelector(args.s).getBoundingClientRect();
      return JSON.stringify([Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]);)",
                             {{"s", selector}});
    const Rect client = x_client_rect(xid());
    return {client.x + middle[0].get<int>(), client.y + middle[1].get<int>()};
  }

  // Scrolls the main column so that `selector` is in the middle.
  static void show(const std::string& selector) {
    page_json(R"(document.querySelector(args.s).scrollIntoView({ block: "center" }); return "null";)",
         {{"s", selector}});
  }

  // A click with the real pointer.
  static void mouse_click(const std::string& selector) {
    const Point at = on_screen(selector);
    ASSERT_EQ(run_tool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y),
                        "sleep", "0.1", "click", "1"}),
              0);
  }

  // A key of the real keyboard, with the keyboard focus on `selector`.
  static void press_key(const std::string& selector, const std::string& key) {
    ASSERT_EQ(run_tool({"xdotool", "windowactivate", "--sync", std::to_string(xid())}), 0);
    ASSERT_EQ(page_json(R"(document.querySelector(args.s)?.focus();
                      return JSON.stringify(document.activeElement?.matches(args.s) ?? false);)",
                   {{"s", selector}}),
              true)
        << selector;
    ASSERT_EQ(run_tool({"xdotool", "key", "--clearmodifiers", key}), 0);
  }

  // Keeps a picture of the window as shown, and checks what a user would
  // see broken on it.
  static void shot(const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(page_json(kLayoutProblems), json::array());
    GdkPixbuf* picture = save_window_picture(view(), window(), kShots / (name + ".png"));
    ASSERT_NE(picture, nullptr);
    const Rect client = x_client_rect(xid());
    EXPECT_EQ(gdk_pixbuf_get_width(picture), client.width);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), client.height);
    EXPECT_GT(sampled_colours(picture), 20u) << "looks blank";
    g_object_unref(picture);
  }

  // The accessibility tree, as a screen reader reads it, holds every
  // "role=name" of `nodes`; what it held is kept beside the pictures.
  static void expect_in_accessibility_tree(const std::string& screen,
                                           const std::vector<std::string>& nodes) {
    fs::create_directories(kShots);
    const fs::path seen = kShots / ("accessibility-" + screen + ".txt");
    std::vector<std::string> argv = {kSystemPython.string(), kRolesScript.string(), seen.string(),
                                     "20"};
    argv.insert(argv.end(), nodes.begin(), nodes.end());
    EXPECT_EQ(run_tool(argv), 0) << screen << ": not all of these in " << seen;
  }

  // Chooses `input` with the file picker, opened by a click on the zone;
  // the zone then shows it.
  static void choose(const fs::path& input) {
    ASSERT_NO_FATAL_FAILURE(PageSuiteOf::choose(input));
    ASSERT_EQ(text("#dropzone .chosen"), input.string());
  }
  static void preview(const fs::path& input) {
    ASSERT_NO_FATAL_FAILURE(choose(input));
    click("#scan-btn");
    ASSERT_EQ(wait_phase("preview"), "preview");
  }
};

// ---- The main road: a real sample from choosing to showing the folder.

TEST_F(PageFlowTest, ChoosesPreviewsExportsAsTheCommandLineAndShowsTheFolder) {
  QUILLORY_NEED_SAMPLES();
  const fs::path input = samples_folder() / "Catalogue.fp5";
  const std::optional<std::string> digest = sha256_file_hex(input);
  ASSERT_TRUE(digest);
  shot("01-idle");
  expect_in_accessibility_tree("idle", {"push button=" + kZoneName, "status bar="});

  // The keyboard alone: Enter on the zone opens the file picker.
  dialogs_->paths.push(input.string());
  press_key("#dropzone", "Return");
  ASSERT_EQ(wait_phase("chosen"), "chosen");
  ASSERT_EQ(dialogs_->path_requests.size(), 1u);
  EXPECT_FALSE(dialogs_->path_requests[0].folder);
  ASSERT_TRUE(dialogs_->path_requests[0].filter);
  EXPECT_EQ(dialogs_->path_requests[0].filter->name, "Supported files");
  EXPECT_EQ(dialogs_->path_requests[0].filter->extensions,
            (std::vector<std::string>{"fp3", "FP3", "fp5", "FP5"}));
  EXPECT_EQ(text("#dropzone .chosen"), input.string());
  EXPECT_EQ(page_json("return JSON.stringify(document.activeElement?.id);"), "dropzone");
  shot("02-chosen");

  // Tab leads on to the scan button; the space bar presses it. The run is
  // held back while the busy screen is looked at.
  tasks_->hold();
  ASSERT_EQ(run_tool({"xdotool", "key", "Tab"}), 0);
  ASSERT_TRUE(pump_until([] {
    return page_json("return JSON.stringify(document.activeElement?.id);") == "scan-btn";
  }, 5));
  ASSERT_EQ(run_tool({"xdotool", "key", "space"}), 0);
  ASSERT_EQ(wait_phase("scanning"), "scanning");
  ASSERT_TRUE(pump_until([] { return tasks_->waiting() == 1; }, 10));
  EXPECT_EQ(text(".busy-card .step-label"), "Step 2");
  shot("03-scanning");
  expect_in_accessibility_tree("scanning", {"status bar=Working"});
  tasks_->release();
  ASSERT_EQ(wait_phase("preview"), "preview");

  EXPECT_EQ(text(".headline"), std::string("Read ") + kOpen + "Catalogue.fp5" + kClose +
                                   ": 6586 records across 1 table, 8 fields.");
  EXPECT_EQ(page_json(R"(return JSON.stringify([...document.querySelectorAll(".tally")].map(
                  (t) => [t.querySelector(".n").textContent, t.querySelector(".lbl").textContent]));)"),
            json::parse(R"([["1","table"],["8","fields"],["6586","records"]])"));
  // The integrity card's heading, without its check mark.
  EXPECT_EQ(page_json(R"(return JSON.stringify([...document.querySelector(".integrity-card h2").childNodes]
                  .filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent).join(""));)"),
            std::string("Your original is untouched ") + kDash + " checksum verified (SHA-256 " +
                digest->substr(0, 12) + kEllipsis + " identical before and after the scan).");
  EXPECT_EQ(texts(".preview-section table th"),
            json::array({"Paper Type", "Syrphidae species", "Country", "Family prey",
                         "Species prey", "Author", "Host plant", "Notes:"}));
  EXPECT_EQ(page_json(R"(return JSON.stringify(document.querySelectorAll(".preview-section tbody tr").length);)"), 5);
  EXPECT_EQ(texts(".export-card li"), json::array({"Catalogue.csv", "Catalogue.xlsx", "Catalogue.json",
                                                   "Catalogue.SCHEMA.txt", "recovery-report.json"}));
  shot("04-preview-top");
  show(".table-wrap");
  shot("05-preview-table");
  show(".export-card .actions");
  shot("06-preview-end");

  // Export into a new, empty folder; the run held back again for a look.
  TempFolder out;
  const fs::path window_export = out / "from the window";
  fs::create_directories(window_export);
  tasks_->hold();
  export_into(window_export);
  ASSERT_EQ(wait_phase("exporting"), "exporting");
  ASSERT_TRUE(pump_until([] { return tasks_->waiting() == 1; }, 10));
  EXPECT_EQ(text(".busy-card .step-label"), "Step 4 \xC2\xB7 Exporting");
  shot("07-exporting");
  tasks_->release();
  ASSERT_EQ(wait_phase("done"), "done");
  ASSERT_EQ(dialogs_->path_requests.size(), 2u);
  EXPECT_TRUE(dialogs_->path_requests[1].folder);
  EXPECT_FALSE(dialogs_->path_requests[1].filter);
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_EQ(text(".done-banner"),
            std::string(kCheck) + " Exported " + kDash + " and your original is still untouched");
  EXPECT_EQ(text(".done-card .folder"), window_export.string());
  shot("08-done");

  // The same arguments on the command line write the same bytes.
  const fs::path cli_export = out / "from the command line";
  GSubprocess* cli = start_program({kProgram.string(), "--rescue-run", "--input", input.string(),
                                    "--report", (out / "report.json").string(), "--export-dir",
                                    cli_export.string()});
  ASSERT_NE(cli, nullptr);
  EXPECT_EQ(wait_for_exit(cli, 60), 0);
  g_object_unref(cli);
  // The window keeps a copy of the run's report beside the exports.
  auto exported = folder_files(window_export);
  EXPECT_EQ(exported.size(), 5u);
  EXPECT_TRUE(exported.contains("recovery-report.json"));
  exported.erase("recovery-report.json");
  EXPECT_TRUE(exported == folder_files(cli_export)) << "the window's export differs";
  EXPECT_EQ(sha256_file_hex(input), digest) << "the original changed";

  // Showing the folder, with the pointer: the desktop's opener with the
  // folder, nothing else.
  mouse_click("#reveal-btn");
  ASSERT_TRUE(pump_until([] { return !opener_calls().empty(); }, 10));
  pump_for(0.3);
  EXPECT_EQ(opener_calls(), (std::vector<std::vector<std::string>>{{window_export.string()}}));
  EXPECT_EQ(wait_phase("done"), "done");

  click("[data-action=reset]");
  EXPECT_EQ(wait_phase("idle"), "idle");
  EXPECT_EQ(text("#dropzone .chosen"), nullptr);
}

// ---- A folder that already holds files.

TEST_F(PageFlowTest, AsksBeforeWritingIntoAFolderThatHoldsFilesAndWritesBesideThem) {
  TempFolder files;
  const fs::path input = write_people(files);
  const fs::path folder = files / "out";
  fs::create_directories(folder);
  write_file(folder / "people.csv", "mine");
  ASSERT_NO_FATAL_FAILURE(preview(input));

  const std::string question =
      std::string("That folder already has something in it (for example ") + kOpen +
      "\u2068people.csv\u2069" +
      kClose + "). Saving here keeps every file already in it: an export whose name is taken is "
               "saved under a numbered name, like " + kOpen + "name (2).csv" + kClose +
      ". Nothing has been changed. Choose an empty folder " + kDash + " a brand-new one is "
      "perfect " + kDash + " or confirm you're happy to save into this one.\n\nSave here anyway? "
      "Nothing already in the folder will be replaced.";

  // No: back to the same preview, nothing written.
  dialogs_->answers.push(false);
  export_into(folder);
  ASSERT_TRUE(pump_until([] { return dialogs_->questions.size() == 1; }, 30));
  ASSERT_EQ(wait_phase("preview"), "preview");
  EXPECT_EQ(dialogs_->questions, std::vector<std::string>{question});
  EXPECT_EQ(folder_files(folder), (std::map<std::string, std::string>{{"people.csv", "mine"}}));
  EXPECT_EQ(text(".headline"),
            std::string("Read ") + kOpen + "people.fp5" + kClose + ": 3 records across 1 table, 3 fields.");
  shot("09-preview-after-no");

  // The same question as the window's own dialog shows it, over the page.
  {
    NativeDialogs native(window());
    std::optional<bool> answer;
    native.ask_yes_no(question, [&](bool yes) { answer = yes; });
    GtkWidget* dialog = shown_framed_toplevel(GTK_TYPE_MESSAGE_DIALOG, 20);
    ASSERT_NE(dialog, nullptr);
    pump_for(0.5);
    const Rect client = x_client_rect(xid());
    const std::vector<long> frame = x_frame_extents(xid());
    const std::string area = std::to_string(client.width + frame[0] + frame[1]) + "x" +
                             std::to_string(client.height + frame[2] + frame[3]) + "+" +
                             std::to_string(client.x - frame[0]) + "+" +
                             std::to_string(client.y - frame[2]);
    EXPECT_EQ(run_tool({"import", "-window", "root", "-crop", area,
                        (kShots / "10-question.png").string()}),
              0);
    ASSERT_EQ(run_tool({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(pump_until([&] { return answer.has_value(); }, 20));
    EXPECT_FALSE(*answer);
  }

  // Yes: exported beside the file that was there, which stays as it was.
  dialogs_->answers.push(true);
  export_into(folder);
  ASSERT_EQ(wait_phase("done"), "done");
  EXPECT_EQ(dialogs_->questions, (std::vector<std::string>{question, question}));
  const auto written = folder_files(folder);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : written) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"people (2).csv", "people.SCHEMA.txt", "people.csv",
                                             "people.json", "people.xlsx", "recovery-report.json"}));
  EXPECT_EQ(written.at("people.csv"), "mine");
  EXPECT_EQ(written.at("people (2).csv"), quillory::testing::kPeopleCsv);
  EXPECT_EQ(text(".done-card .folder"), folder.string());
}

// A path that holds the refusal's words is no refusal: an input removed
// after its preview gets the plain error screen, not the question.
TEST_F(PageFlowTest, TellsAVanishedInputApartFromAFolderThatHoldsFiles) {
  TempFolder files;
  const fs::path input = files / "Ordner already has something in it" / "Liste.fp3";
  fs::create_directories(input.parent_path());
  write_table_file(input, quillory::testing::people_spec());
  ASSERT_NO_FATAL_FAILURE(preview(input));
  fs::remove(input);

  const fs::path empty = files / "empty";
  fs::create_directories(empty);
  export_into(empty);
  ASSERT_EQ(wait_phase("error"), "error");
  EXPECT_TRUE(dialogs_->questions.empty());
  EXPECT_EQ(texts(".friendly-error p")[0],
            "In plain terms: the export couldn't run (The chosen item no longer exists: " +
                input.string() + ").");
  EXPECT_TRUE(fs::is_empty(empty));
  shot("27-error-export-input-gone");
}

// ---- Files the page cannot read.

TEST_F(PageFlowTest, ExplainsEachFileItCannotReadAndStartsOver) {
  QUILLORY_NEED_SAMPLES();
  const std::string newer =
      "This file was saved by FileMaker 7 or later (the .fp7/.fmp12 family). This release reads "
      "the older FileMaker Pro 3\xE2\x80\x93" "6 files (.fp3 and .fp5); the newer family is "
      "recognised but not yet read, and I'd rather tell you that than hand you half a database.";
  const std::string locked =
      std::string("This database may be password-protected, or it may be damaged: no records "
                  "could be read from it. No password was tried ") + kDash + " this tool never "
      "attempts to get past protection. If you know the password, opening the file in FileMaker "
      "and removing it would let this tool try again.";
  const fs::path gone = samples_folder() / "no such file.fp5";
  const struct {
    const char* shot;
    fs::path input;
    std::string heading, why, button;
    // Only a checksum that was taken and matched says "exactly as it was".
    std::string reassurance = kReassurance;
  } cases[] = {
      {"11-error-newer-family", samples_folder() / "data.fp7", kUnreadableTitle, newer,
       "Try a different file"},
      {"12-error-protected", samples_folder() / "CAKUNITS-unshuffled.FP5", kUnreadableTitle,
       locked, "Try a different file"},
      {"13-error-vanished", gone,
       std::string("Sorry ") + kDash + " that file isn't there any more, and don't worry, I "
                                        "haven't touched your original.",
       "In plain terms: the rescue tool couldn't start (The chosen item no longer exists: " +
           gone.string() + ").",
       "Start over",
       std::string("This tool only reads your original ") + kDash + " nothing was written to it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    ASSERT_NO_FATAL_FAILURE(choose(c.input));
    click("#scan-btn");
    ASSERT_EQ(wait_phase("error"), "error");
    EXPECT_EQ(texts(".friendly-error[role=alert] h2"), json::array({c.heading}));
    EXPECT_EQ(texts(".friendly-error p"), json::array({c.why, c.reassurance}));
    EXPECT_EQ(texts("[data-action=reset]"), json::array({c.button}));
    shot(c.shot);
    if (c.input == gone) {
      expect_in_accessibility_tree("error", {"notification=", "heading=" + c.heading});
    }
    click("[data-action=reset]");
    ASSERT_EQ(wait_phase("idle"), "idle");
  }
}

// ---- Real file drags onto the window.

class PageDropTest : public PageFlowTest {
 protected:
  // Drags `items` from a window of the test's own onto the drop zone, where
  // they are dropped, or, on a screen without one, onto the middle of the
  // window, where the page refuses them (the drag may then end in a leave).
  void drag_onto_page(const std::vector<fs::path>& items) {
    DragSource source(items);
    ASSERT_TRUE(source.ready());
    page_json(R"(if (window.flowDragEnd === undefined) {
                   addEventListener("quillory-drag-drop", (event) => {
                     if (event.detail.type === "drop" || event.detail.type === "leave") {
                       window.flowDragEnd = event.detail.type;
                     }
                   });
                 }
                 window.flowDragEnd = null;
                 return "null";)");
    const bool zone =
        page_json("return JSON.stringify(Boolean(document.getElementById('dropzone')));");
    const Point target = zone ? on_screen("#dropzone") : centre(x_client_rect(xid()));
    ASSERT_EQ(drag_with_pointer(centre(x_client_rect(x_window(source.window()))),
                                {target, {target.x + 20, target.y + 10}}),
              0);
    json end;
    ASSERT_TRUE(pump_until([&] {
      end = page_json("return JSON.stringify(window.flowDragEnd);");
      return !end.is_null();
    }, 20));
    if (zone) {
      EXPECT_EQ(end, "drop");
    }
    settle();
  }
};

TEST_F(PageDropTest, TakesTheReadableFileOfSeveralRefusesAFolderAndIgnoresLaterDrops) {
  TempFolder files;
  const fs::path people = write_people(files);
  write_file(files / "notes.txt", "notes");
  write_file(files / "photo.jpg", "not really");
  fs::create_directories(files / "Old data");

  ASSERT_NO_FATAL_FAILURE(drag_onto_page({files / "notes.txt", people, files / "photo.jpg"}));
  ASSERT_EQ(wait_phase("chosen"), "chosen");
  EXPECT_EQ(text("#dropzone .chosen"), people.string());
  EXPECT_EQ(texts("#drop-msg .drop-msg.info"),
            json::array({std::string("You dropped 3 files ") + kDash +
                         " this one is the .fp5 one, so that's the one being used: " + kOpen +
                         "people.fp5" + kClose + "."}));
  EXPECT_EQ(page_json("return JSON.stringify(document.activeElement?.id);"), "dropzone");
  shot("14-dropped-several");
  expect_in_accessibility_tree("chosen-after-drop", {"push button=" + kZoneName, "status bar="});

  ASSERT_NO_FATAL_FAILURE(drag_onto_page({files / "Old data"}));
  EXPECT_EQ(texts("#drop-msg .drop-msg.warn"),
            json::array({kOpen + std::string("Old data") + kClose +
                         " doesn't have a file type this tool recognises. " + kOffer}));
  EXPECT_EQ(wait_phase("chosen"), "chosen");
  EXPECT_EQ(text("#dropzone .chosen"), people.string()) << "the choice stays";
  shot("15-dropped-folder");

  // On the preview screen a drop changes nothing.
  click("#scan-btn");
  ASSERT_EQ(wait_phase("preview"), "preview");
  const json before = page_json("return JSON.stringify(document.getElementById('app').innerHTML);");
  ASSERT_NO_FATAL_FAILURE(drag_onto_page({files / "notes.txt", people}));
  pump_for(0.3);
  EXPECT_EQ(wait_phase("preview"), "preview");
  EXPECT_EQ(page_json("return JSON.stringify(document.getElementById('app').innerHTML);"), before);
}

// ---- Names whose bytes are not UTF-8, as old Macs and Windows machines
// left them: picked in GTK's own chooser by their rows, and dropped.

class PageNamesTest : public PageDropTest {
 protected:
  void TearDown() override {
    dialogs_->real_picker = nullptr;
    PageDropTest::TearDown();
  }

  // How the page shows a path: each byte that is not UTF-8 as U+FFFD.
  static std::string shown(const fs::path& path) { return lossy_utf8(path.native()); }

  // Opens GTK's own picker from the page (a click on `button`), selects the
  // row of `item` and presses `key` until the page has moved on from `from`.
  static void pick_in_chooser(const std::string& button, const fs::path& item, const char* key,
                              const std::string& from) {
    NativeDialogs native(window());
    dialogs_->real_picker = &native;
    click(button);
    GtkFileChooser* chooser = shown_file_chooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(select_row(chooser, item)) << shown(item) << " is not offered";
    const auto moved_on = [&] {
      return page_json("return JSON.stringify(document.querySelector('main')?.dataset.phase);") !=
             from;
    };
    for (int tries = 0; tries < 4 && !moved_on(); ++tries) {
      ASSERT_EQ(run_tool({"xdotool", "key", key}), 0);
      pump_until(moved_on, 5);
    }
    dialogs_->real_picker = nullptr;
  }

  // `input` chosen (by `how`), its preview read with the integrity check.
  void preview_chosen(const fs::path& input) {
    ASSERT_EQ(wait_phase("chosen"), "chosen");
    EXPECT_EQ(text("#dropzone .chosen"), shown(input));
    click("#scan-btn");
    ASSERT_EQ(wait_phase("preview"), "preview");
    EXPECT_EQ(text(".headline"), std::string("Read ") + kOpen + shown(input.filename()) + kClose +
                                     ": 3 records across 1 table, 3 fields.");
    EXPECT_EQ(texts(".preview-section table th"), json::array({"Name", "City", "Age"}));
  }
};

TEST_F(PageNamesTest, PreviewsLatin1AndMacRomanNamesPickedOrDropped) {
  TempFolder files;
  const fs::path old_folder = files / "Sicherung \xE4lt";
  fs::create_directories(old_folder);
  const struct {
    const char* label;
    fs::path input;
  } cases[] = {
      {"latin1", files / "Adressen f\xFCr.fp5"},
      {"macroman", files / "Kontakte Br\x9A.fp5"},
      {"in-latin1-folder", old_folder / "Adressen.fp5"},
  };
  for (const auto& c : cases) {
    write_table_file(c.input, quillory::testing::people_spec());
    write_file(c.input.parent_path() / "notes.txt", "not offered");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<std::string> digest = sha256_file_hex(c.input);
    ASSERT_NO_FATAL_FAILURE(pick_in_chooser("#dropzone", c.input, "alt+o", "idle"));
    ASSERT_NO_FATAL_FAILURE(preview_chosen(c.input));
    shot(std::string("22-preview-picked-") + c.label);
    click("[data-action=reset]");
    ASSERT_EQ(wait_phase("idle"), "idle");

    ASSERT_NO_FATAL_FAILURE(drag_onto_page({c.input}));
    ASSERT_NO_FATAL_FAILURE(preview_chosen(c.input));
    shot(std::string("23-preview-dropped-") + c.label);
    EXPECT_EQ(sha256_file_hex(c.input), digest) << "the original changed";
    click("[data-action=reset]");
    ASSERT_EQ(wait_phase("idle"), "idle");
  }
}

// A backslash is a character of a name here (and on the old Macs these
// files come from), so a dropped file is named whole in every message.
TEST_F(PageNamesTest, DropsAndPreviewsANameHoldingABackslashAsItIs) {
  TempFolder files;
  const fs::path input = files / "Kunden\\2019.fp3";
  write_table_file(input, quillory::testing::people_spec());
  write_file(files / "Kunden\\2019.txt", "notes");

  ASSERT_NO_FATAL_FAILURE(drag_onto_page({files / "Kunden\\2019.txt"}));
  EXPECT_EQ(texts("#drop-msg .drop-msg.warn"),
            json::array({kOpen + std::string("Kunden\\2019.txt") + kClose + " is a .txt file. " +
                         kOffer}));
  shot("26-dropped-backslash-refused");

  ASSERT_NO_FATAL_FAILURE(drag_onto_page({files / "Kunden\\2019.txt", input}));
  EXPECT_EQ(texts("#drop-msg .drop-msg.info"),
            json::array({std::string("You dropped 2 files ") + kDash +
                         " this one is the .fp3 one, so that's the one being used: " + kOpen +
                         "Kunden\\2019.fp3" + kClose + "."}));
  ASSERT_NO_FATAL_FAILURE(preview_chosen(input));
  shot("27-preview-dropped-backslash");
}

TEST_F(PageNamesTest, ExportsIntoTheVeryLatin1FolderAfterTheQuestionAndShowsIt) {
  TempFolder files;
  const fs::path input = files / "Adressen f\xFCr.fp5";
  write_table_file(input, quillory::testing::people_spec());
  const fs::path folder = files / "Sicherung \xE4lt";
  fs::create_directories(folder);
  write_file(folder / "old.csv", "mine");

  ASSERT_NO_FATAL_FAILURE(pick_in_chooser("#dropzone", input, "alt+o", "idle"));
  ASSERT_NO_FATAL_FAILURE(preview_chosen(input));
  dialogs_->answers.push(true);
  ASSERT_NO_FATAL_FAILURE(pick_in_chooser("#export-btn", folder, "alt+s", "preview"));
  ASSERT_EQ(wait_phase("done"), "done");
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  EXPECT_TRUE(dialogs_->questions[0].starts_with(
      std::string("That folder already has something in it (for example ") + kOpen +
      "\u2068old.csv\u2069" +
      kClose + ")"))
      << dialogs_->questions[0];
  EXPECT_EQ(text(".done-card .folder"), shown(folder));
  shot("24-done-latin1-folder");

  // The four exports and the report's copy beside the file that was there,
  // in that very folder; no look-alike folder anywhere.
  // (A file name that is not UTF-8 gives the exports the run's fallback
  // name.)
  const auto written = folder_files(folder);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : written) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"old.csv", "recovered.SCHEMA.txt", "recovered.csv",
                                             "recovered.json", "recovered.xlsx",
                                             "recovery-report.json"}));
  EXPECT_EQ(written.at("old.csv"), "mine");
  EXPECT_EQ(written.at("recovered.csv"), quillory::testing::kPeopleCsv);
  std::set<std::string> beside;
  for (const auto& entry : fs::directory_iterator(files.path())) {
    beside.insert(entry.path().filename().string());
  }
  EXPECT_EQ(beside, (std::set<std::string>{"Adressen f\xFCr.fp5", "Sicherung \xE4lt"}));

  // "Show me the folder" opens exactly that folder.
  mouse_click("#reveal-btn");
  ASSERT_TRUE(pump_until([] { return !opener_calls().empty(); }, 10));
  pump_for(0.3);
  EXPECT_EQ(opener_calls(), (std::vector<std::vector<std::string>>{{folder.string()}}));
}

TEST_F(PageNamesTest, PreviewsWithTheApplicationDataFolderNamedInLatin1) {
  const fs::path usual = app_data_->base();
  const fs::path latin1 = folder_->path() / "Daten \xE4";
  app_data_->move_to(latin1);
  TempFolder files;
  const fs::path input = write_people(files);
  dialogs_->paths.push(input.string());
  click("#dropzone");
  ASSERT_NO_FATAL_FAILURE(preview_chosen(input));
  EXPECT_TRUE(fs::is_regular_file(latin1 / kAppIdentifier / "preview-staging" / "recovery-report.json"));
  EXPECT_FALSE(fs::exists(folder_->path() / "Daten \xEF\xBF\xBD"));
  shot("25-preview-latin1-app-data");
  app_data_->move_to(usual);
}

TEST_F(PageNamesTest, RefusesAnInputInsideTheWorkingFolderAndLeavesItAsItWas) {
  // A run first, so that the working folder is there.
  TempFolder files;
  ASSERT_NO_FATAL_FAILURE(preview(write_people(files)));
  click("[data-action=reset]");
  ASSERT_EQ(wait_phase("idle"), "idle");
  const fs::path inside = app_data_->folder() / "preview-staging" / "mine.fp5";
  write_table_file(inside, quillory::testing::people_spec());
  const std::string bytes = read_file(inside);
  fs::create_symlink(inside, files / "link to mine.fp5");

  for (const fs::path& chosen : {inside, files / "link to mine.fp5"}) {
    SCOPED_TRACE(chosen);
    ASSERT_NO_FATAL_FAILURE(choose(chosen));
    click("#scan-btn");
    ASSERT_EQ(wait_phase("error"), "error");
    EXPECT_EQ(text(".friendly-error h2"), std::string("Sorry ") + kDash +
                                              " that file can't be read from where it is, and "
                                              "don't worry, I haven't touched your original.");
    EXPECT_EQ(texts(".friendly-error p")[0],
              "In plain terms: the rescue tool couldn't start (" +
                  input_in_working_folder_text(chosen) + ").");
    EXPECT_EQ(read_file(inside), bytes) << "the input changed";
    shot("26-error-input-in-working-folder");
    click("[data-action=reset]");
    ASSERT_EQ(wait_phase("idle"), "idle");
  }
}

// ---- Hostile names in a real database file.

TEST_F(PageFlowTest, ShowsMarkupInNamesAndValuesAsText) {
  TempFolder files;
  const std::string image = "<img src=x onerror=alert(1)>";
  const std::string script = "\"><script>window.flowPwned = 1</script>";
  const std::string quote = "it's a 'quote' & <b>bold</b>";
  fixture::TableFileSpec layout;
  layout.creator = "Pro 5.0";
  layout.fields = {{1, image, 1}, {2, script, 1}, {3, quote, 1}};
  layout.records = {
      {1, {{1, "<svg onload=alert(2)>"}, {2, "</td></tr><script>alert(3)</script>"}, {3, "a\"b"}}},
      {2, {{1, "plain"}, {2, "<iframe src=x>"}, {3, "'"}}},
  };
  const fs::path input = files / "<img src=x onerror=alert(4)> & \"quoted\".fp5";
  write_table_file(input, layout);

  ASSERT_NO_FATAL_FAILURE(preview(input));
  EXPECT_EQ(texts(".preview-section table th"), json::array({image, script, quote}));
  EXPECT_EQ(page_json(R"(return JSON.stringify([...document.querySelectorAll(".preview-section tbody tr")]
                  .map((row) => [...row.cells].map((cell) => cell.textContent)));)"),
            json::array({json::array({"<svg onload=alert(2)>", "</td></tr><script>alert(3)</script>",
                                      "a\"b"}),
                         json::array({"plain", "<iframe src=x>", "'"})}));
  EXPECT_EQ(text(".headline"), std::string("Read ") + kOpen + input.filename().string() + kClose +
                                   ": 2 records across 1 table, 3 fields.");
  EXPECT_EQ(texts(".export-card li")[0], "<img src=x onerror=alert(4)> & \"quoted\".csv");
  EXPECT_EQ(page_json(R"(return JSON.stringify({
                  elements: document.querySelectorAll("#app img, #app script, #app svg, #app iframe, #app i, #app b").length,
                  attributes: [...document.querySelectorAll("#app *")].flatMap((el) =>
                    [...el.attributes].map((a) => a.name)).filter((name) => name.startsWith("on")),
                  pwned: window.flowPwned ?? null });)"),
            json::parse(R"({"elements":0,"attributes":[],"pwned":null})"));
  show(".table-wrap");
  shot("16-preview-hostile-names");
}

// ---- The smallest window.

TEST_F(PageFlowTest, KeepsEveryScreenWholeAtTheSmallestWindowSize) {
  TempFolder files;
  const fs::path input = write_people(files);
  resize_to(720, 560);
  shot("17-idle-720x560");
  ASSERT_NO_FATAL_FAILURE(preview(input));
  shot("18-preview-720x560");
  show(".export-card .actions");
  shot("19-preview-end-720x560");
  export_into(files / "new folder");
  ASSERT_EQ(wait_phase("done"), "done");
  shot("20-done-720x560");
  click("[data-action=reset]");
  ASSERT_NO_FATAL_FAILURE(choose(files / "gone.fp5"));
  click("#scan-btn");
  ASSERT_EQ(wait_phase("error"), "error");
  shot("21-error-720x560");
}

// The watch on the policy sees a violation when there is one, so its
// silence in the other tests means something.
TEST_F(PageFlowTest, PolicyWatchSeesAnInlineScript) {
  const json watched = page_json(R"(
    const inline = document.createElement("script");
    inline.textContent = "window.flowInline = 1;";
    document.body.append(inline);
    await new Promise((done) => setTimeout(done, 100));
    const seen = { violations: window.flowWatch.violations, ran: window.flowInline ?? null };
    window.flowWatch.violations = [];
    return JSON.stringify(seen);)");
  // Seen by the header's policy and by the page's own copy.
  ASSERT_FALSE(watched["violations"].empty());
  for (const json& violation : watched["violations"]) {
    EXPECT_TRUE(violation.get<std::string>().starts_with("script-src-elem blocked inline"))
        << violation;
  }
  EXPECT_EQ(watched["ran"], nullptr);
}

}  // namespace
}  // namespace quillory::shell::gtk

// The recording xdg-open goes first on PATH before GTK starts any thread.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  ::testing::InitGoogleTest(&argc, argv);
  char folder_template[] = "/tmp/quillory-opener.XXXXXX";
  if (mkdtemp(folder_template) == nullptr) return 1;
  quillory::shell::gtk::opener_folder = folder_template;
  const fs::path opener = quillory::shell::gtk::opener_folder / "xdg-open";
  quillory::testing::write_file(opener, R"(#!/bin/sh
# Stands in for the desktop's opener: each call leaves a file holding its
# arguments, each ended by a NUL byte.
dir=$(dirname "$0")
printf '%s\0' "$@" > "$dir/.call.$$"
mv "$dir/.call.$$" "$dir/call.$$"
)");
  fs::permissions(opener, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string search =
      quillory::shell::gtk::opener_folder.string() + (path != nullptr ? ":" + std::string(path) : "");
  setenv("PATH", search.c_str(), 1);
  int status = 1;
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "no display: run the window tests through shell/gtk/testing/with_display.sh\n";
  } else {
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  fs::remove_all(quillory::shell::gtk::opener_folder, ignored);
  return status;
}

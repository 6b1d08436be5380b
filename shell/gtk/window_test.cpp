// The real window on an X server with a window manager: the page served
// from the embedded files, the commands and dialogs called from the page's
// own JavaScript through the real channel, file drops made with a real XDND
// drag, and what the window manager made of the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "run/testing/table_files.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/app_context.h"
#include "shell/gtk/command_channel.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/testing/big_table_file.h"
#include "shell/gtk/testing/file_drag.h"
#include "shell/gtk/testing/test_services.h"
#include "shell/gtk/testing/window_harness.h"
#include "shell/gtk/testing/window_suite.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;
using quillory::testing::read_file;
using quillory::testing::TempFolder;
using quillory::testing::write_file;

// Both folders come from macros set at build time: screenshots are written under the first, and
// each served file is compared with its source under the second.
const fs::path kArtifacts = QUILLORY_TEST_ARTIFACTS;
const fs::path kPageRoot = QUILLORY_PAGE_ROOT;

// The suite opens one window for all its tests, so the scripted dialogs, the starter's record and
// the application-data folder carry over from test to test; the tests below clear those records or
// compare counts taken before and after.
class WindowTest : public WindowSuite<RecordingStarter, JoiningTaskRunner> {
 protected:
  // Goes through the page-side library rather than posting to the channel directly, so a failure
  // comes back as the page would see it, with its JavaScript type.
  static PageCall invoke(std::string_view name, const json& args) {
    return invoke_from_page(view(), name, args);
  }

  // Saves the window as the X server shows it, once the page has painted a
  // fresh frame, under test-artifacts/; `framed` takes the window
  // manager's frame too.
  static void save_screenshot(const char* name, bool framed) {
    // Expected sizes: the inner area is 960 x 760, and a framed picture adds the left and right
    // frame widths and the top and bottom ones; with extents 4, 4, 24, 4 it should be 968 x 792.
    GdkPixbuf* picture = save_window_picture(view(), window(), kArtifacts / name, framed);
    ASSERT_NE(picture, nullptr) << name;
    const std::vector<long> frame = x_frame_extents(xid());
    EXPECT_EQ(gdk_pixbuf_get_width(picture), 960 + (framed ? frame[0] + frame[1] : 0));
    EXPECT_EQ(gdk_pixbuf_get_height(picture), 760 + (framed ? frame[2] + frame[3] : 0));
    // More than 20 sampled colours rules out a picture taken before the page painted, which would
    // show one flat colour.
    EXPECT_GT(sampled_colours(picture), 20u) << name << " looks blank";
    g_object_unref(picture);
  }
};

// ---- The window as the window manager shows it.

TEST_F(WindowTest, OpensCentredAtItsInnerSizeWithItsTitleInAWindowManagerFrame) {
  // These sizes hold only while no other test has left the window resized; the resize test puts it
  // back to 960 x 760.
  const Rect client = x_client_rect(xid());
  EXPECT_EQ(client.width, 960);
  EXPECT_EQ(client.height, 760);
  EXPECT_EQ(x_window_title(xid()), "Quillory");
  EXPECT_STREQ(gtk_window_get_title(window()), "Quillory");
  EXPECT_EQ(gtk_window_get_titlebar(window()), nullptr) << "no GTK header bar";

  const std::vector<long> frame = x_frame_extents(xid());  // left, right, top, bottom
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_GT(frame[2], 0) << "the window manager draws the title bar";
  // GTK centres the inner area; the window manager then hangs its frame
  // from that point, so the centre moves by no more than the frame.
  const Rect screen = x_screen_rect();
  // 2 * x + width - screen width is twice the distance between the window's centre and the
  // screen's; on a 1920-wide screen a 960-wide area at x = 480 gives 0. The allowance is twice the
  // frame plus 2 pixels for an odd leftover.
  EXPECT_LE(std::abs(2 * client.x + client.width - screen.width), 2 * (frame[0] + frame[1]) + 2);
  EXPECT_LE(std::abs(2 * client.y + client.height - screen.height), 2 * (frame[2] + frame[3]) + 2);
}

TEST_F(WindowTest, CarriesTheEmbeddedIconAtFullSize) {
  // _NET_WM_ICON: width, height, then width x height ARGB values, repeated.
  const std::vector<unsigned long> icons = x_cardinals(xid(), "_NET_WM_ICON");
  // _NET_WM_ICON may hold several sizes; each entry is a width, a height and width x height
  // values, so the loop steps by 2 + w * h. With a 16 x 16 entry first, the 256 x 256 one starts
  // at value 258.
  const std::span<const std::uint8_t> rgba = context_->icon_rgba;
  bool found = false;
  // The bound at + 2 <= size only makes sure the width and height of the next entry can be read
  // before they are used.
  for (std::size_t at = 0; at + 2 <= icons.size(); at += 2 + icons[at] * icons[at + 1]) {
    if (icons[at] != 256 || icons[at + 1] != 256) continue;
    found = true;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < 256 * 256; ++i) {
      // The icon bytes run R, G, B, A, while each cardinal is ARGB; a pixel 0x10, 0x20, 0x30, 0xFF
      // becomes 0xFF102030.
      const unsigned long argb = std::uint32_t{rgba[4 * i + 3]} << 24 |
                                 std::uint32_t{rgba[4 * i]} << 16 |
                                 std::uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
      if (icons[at + 2 + i] != argb) ++differing;
    }
    EXPECT_EQ(differing, 0u);
  }
  // Fails when no entry of the embedded size was set, even if smaller ones were.
  EXPECT_TRUE(found) << "no 256 x 256 icon among " << icons.size() << " values";
}

TEST_F(WindowTest, GrowsButNeverShrinksBelowItsMinimum) {
  // xdotool asks the X server for a new client size, much as a user dragging the border would; a
  // nonzero exit fails the test at once.
  const auto resize_to = [](int width, int height) {
    EXPECT_EQ(run_tool({"xdotool", "windowsize", std::to_string(xid()), std::to_string(width),
                        std::to_string(height)}),
              0);
  };
  const auto settles_at = [](int width, int height) {
    return pump_until([&] {
      const Rect now = x_client_rect(xid());
      return now.width == width && now.height == height;
    }, 10);
  };
  // 300 x 200 is below the window's minimum, so the area should stop at 720 x 560 instead.
  resize_to(300, 200);
  EXPECT_TRUE(settles_at(720, 560)) << x_client_rect(xid()).width << " x "
                                    << x_client_rect(xid()).height;
  resize_to(1100, 900);
  EXPECT_TRUE(settles_at(1100, 900));
  // Puts the window back to its opening size, which the screenshot checks and the centring test
  // expect.
  resize_to(960, 760);
  EXPECT_TRUE(settles_at(960, 760));
}

// ---- What the page is served.

TEST_F(WindowTest, ServesEachEmbeddedFileWithItsTypeAndThePolicyHeader) {
  // The set must match exactly, so adding or removing an embedded file means updating this list.
  std::set<std::string> paths;
  for (const web::EmbeddedFile& file : context_->page_files) paths.insert(std::string(file.path));
  EXPECT_EQ(paths, (std::set<std::string>{"/index.html", "/assets/app.css", "/assets/app.js",
                                          "/assets/export-names.js", "/assets/shell-dialog.js",
                                          "/assets/shell-events.js", "/assets/shell-invoke.js"}));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // The fetch runs inside the page, so it goes through the same scheme handler and origin as the
    // page's own requests.
    const json served = page_json(R"(
      const response = await fetch(args.path);
      return JSON.stringify({ status: response.status, type: response.headers.get("content-type"),
        policy: response.headers.get("content-security-policy"), body: await response.text() });)",
                                  {{"path", path}});
    EXPECT_EQ(served["status"], 200);
    // The expected type follows the extension: .html and .css have their own; anything else here
    // is JavaScript.
    const std::string type = path.ends_with(".html") ? "text/html; charset=utf-8"
                             : path.ends_with(".css") ? "text/css; charset=utf-8"
                                                      : "text/javascript; charset=utf-8";
    EXPECT_EQ(served["type"], type);
    EXPECT_EQ(served["policy"], std::string(context_->content_security_policy));
    // The leading slash is dropped because joining an absolute path onto kPageRoot would throw
    // kPageRoot away.
    EXPECT_EQ(served["body"], read_file(kPageRoot / path.substr(1)));
  }
  // The page's own copy of the policy is the same text.
  EXPECT_EQ(page_json(R"(return JSON.stringify(document.querySelector(
              'meta[http-equiv="Content-Security-Policy"]').content);)"),
            std::string(context_->content_security_policy));
}

TEST_F(WindowTest, AnswersEveryOtherAddressWith404) {
  // Near misses of real paths: the bare root, a shortened extension, a folder, a trailing slash, a
  // different case and files that exist nowhere. Each must still carry the policy header.
  for (const char* path : {"/", "/index.htm", "/assets/", "/assets/app.js/", "/ASSETS/app.js",
                           "/assets/missing.js", "/product.json", "/root/index.html"}) {
    SCOPED_TRACE(path);
    const json served = page_json(R"(
      const response = await fetch(args.path);
      return JSON.stringify({ status: response.status,
        policy: response.headers.get("content-security-policy") });)",
                                  {{"path", path}});
    EXPECT_EQ(served["status"], 404);
    EXPECT_EQ(served["policy"], std::string(context_->content_security_policy));
  }
}

// ---- Confinement.

// Notes each question put to the navigation policy, whatever the answer.
struct PolicyQuestions {
  // An emission hook sees every decide-policy emission on any web view, before the handlers, so it
  // notes questions the navigation guard then refuses. values[0] is the view, values[1] the
  // decision and values[2] its type; returning TRUE keeps the hook in place.
  PolicyQuestions() {
    id = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    hook = g_signal_add_emission_hook(
        id, 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer seen) -> gboolean {
          static_cast<std::vector<int>*>(seen)->push_back(g_value_get_enum(&values[2]));
          return TRUE;
        },
        &types, nullptr);
  }
  // The hook writes into this object's vector, so it must be removed before the object goes.
  ~PolicyQuestions() { g_signal_remove_emission_hook(id, hook); }
  bool asked(WebKitPolicyDecisionType type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
  }
  guint id = 0;
  gulong hook = 0;
  std::vector<int> types;
};

// Counts the requests for a view to show a new window in.
struct NewViewRequests {
  // Same hook pattern on the create signal, which window.open and target links raise to ask for a
  // new view.
  NewViewRequests() {
    id = g_signal_lookup("create", WEBKIT_TYPE_WEB_VIEW);
    hook = g_signal_add_emission_hook(
        id, 0,
        [](GSignalInvocationHint*, guint, const GValue*, gpointer count) -> gboolean {
          ++*static_cast<int*>(count);
          return TRUE;
        },
        &asked, nullptr);
  }
  ~NewViewRequests() { g_signal_remove_emission_hook(id, hook); }
  guint id = 0;
  gulong hook = 0;
  int asked = 0;
};

class ConfinementTest : public WindowTest {
 protected:
  // The flag set on the page disappears on any reload or navigation, and the top-level count
  // catches a new window, so expect_unmoved can tell both apart from a refusal.
  void SetUp() override {
    page_json("window.stillHere = true; return 'null';");
    toplevels_ = g_list_length(gtk_window_list_toplevels());
  }
  // The view still shows the same page, in the one window.
  void expect_unmoved() {
    EXPECT_STREQ(webkit_web_view_get_uri(view()), kStartUri);
    EXPECT_EQ(page_json("return JSON.stringify(window.stillHere === true);"), true);
    EXPECT_EQ(g_list_length(gtk_window_list_toplevels()), toplevels_);
  }
  guint toplevels_ = 0;
};

// Targets differ from the start page by scheme, host, port, user part or are local pages, so each
// part of the address check is tried.
TEST_F(ConfinementTest, RefusesNavigationAwayFromThePage) {
  for (const char* target :
       {"https://example.com/", "quillory://elsewhere/index.html", "quillory://app:8080/index.html",
        "quillory://user@app/index.html", "about:blank", "file:///etc/hostname"}) {
    SCOPED_TRACE(target);
    PolicyQuestions questions;
    page_json("location.href = args.target; return 'null';", {{"target", target}});
    // WebKit itself stops some of these before asking.
    pump_until([&] { return !questions.types.empty(); }, 2);
    pump_for(0.3);
    expect_unmoved();
  }
}

TEST_F(ConfinementTest, OpensNoNewWindowEvenOnAClick) {
  // Popups need a real click; the whole page becomes the thing clicked.
  for (const char* html :
       {"<a id=trap href='quillory://app/index.html' target=_blank>new window</a>",
        "<a id=trap href='https://example.com/' target=_blank>new window</a>",
        "<button id=trap data-opens='quillory://app/index.html'>open</button>"}) {
    SCOPED_TRACE(html);
    // The trap is fixed over the whole viewport on top of everything, so a click at the window's
    // centre always lands on it.
    page_json(R"(
      document.body.insertAdjacentHTML("beforeend", args.html);
      trap.style.cssText = "position:fixed;inset:0;display:block;width:100%;z-index:99";
      if (trap.dataset.opens) {
        trap.addEventListener("click", () => { window.opened = window.open(trap.dataset.opens); });
      }
      return "null";)",
              {{"html", html}});
    PolicyQuestions questions;
    NewViewRequests views;
    const Point middle = centre(x_client_rect(xid()));
    // Moves the real pointer, waits 0.1 seconds so the page sees the hover, then presses the left
    // button.
    EXPECT_EQ(run_tool({"xdotool", "mousemove", std::to_string(middle.x), std::to_string(middle.y),
                        "sleep", "0.1", "click", "1"}),
              0);
    // A link asks the policy; window.open asks for a new view.
    EXPECT_TRUE(pump_until([&] {
      // Success is either signal: a target link reaches the policy as a new-window action, while
      // window.open asks for a new view.
      return questions.asked(WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) || views.asked > 0;
    }, 10));
    pump_for(0.3);
    expect_unmoved();
    EXPECT_EQ(page_json("return JSON.stringify(window.opened ?? null);"), nullptr);
    // Removing the trap keeps it from catching clicks in later iterations and tests.
    page_json("trap.remove(); return 'null';");
  }
}

TEST_F(WindowTest, OffersNoDeveloperTools) {
  // The setting is read from the view itself, so it holds whatever the window's construction did.
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view())));
}

TEST_F(WindowTest, ChannelAnswersNoOtherOrigin) {
  // With the navigation guard held back, another origin gets into the view:
  // the channel must still refuse it on its own.
  // (The guard is the one decide-policy handler without data.)
  const guint policy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  const auto held = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
  // Matches by signal id and a null data pointer; exactly one handler must be blocked, or the test
  // would be holding back the wrong handler or none.
  ASSERT_EQ(g_signal_handlers_block_matched(view(), held, policy, 0, nullptr, nullptr, nullptr), 1u);
  // Loaded with an http base address, the page has a different origin from the embedded one.
  webkit_web_view_load_html(view(), "<p>elsewhere</p>", "http://localhost/");
  EXPECT_TRUE(pump_until([] {
    return std::string_view(webkit_web_view_get_uri(view())) == "http://localhost/" &&
           !webkit_web_view_is_loading(view());
  }));
  // Unblocked before the calls, so only the channel's own origin check stands between the foreign
  // page and the commands.
  g_signal_handlers_unblock_matched(view(), held, policy, 0, nullptr, nullptr, nullptr);
  const std::size_t asked = dialogs_->questions.size();
  // One command that reads a file and one that opens a dialog; the unchanged question count
  // afterwards shows the dialog was never reached.
  for (const char* name : {"read_text_snippet", "plugin:dialog|ask"}) {
    const json answer = page_json(R"(
      try {
        await window.webkit.messageHandlers.quillory.postMessage(
          { cmd: args.name, args: { path: "/etc/hostname", maxChars: 10, message: "?" } });
        return JSON.stringify("answered");
      } catch (failure) { return JSON.stringify(failure.message); })",
                                  {{"name", name}});
    EXPECT_EQ(answer, kForeignPageText) << name;
  }
  EXPECT_EQ(dialogs_->questions.size(), asked);

  // Reloading the start page restores the page for the rest of the suite.
  webkit_web_view_load_uri(view(), kStartUri);
  EXPECT_TRUE(wait_for_load(view()));
  EXPECT_STREQ(webkit_web_view_get_uri(view()), kStartUri);
}

// ---- The channel and the dialogs.

TEST_F(WindowTest, DeclinesNamesThatAreNoCommand) {
  // Each name is one step from a real command: case changed, a letter added or dropped, empty, or
  // a dialog command that is not offered.
  for (const char* name : {"run_Rescue", "run_rescuex", "read_text_snippe", "", "RUN_RESCUE",
                           "plugin:dialog|save", "plugin:dialog|message", "plugin:shell|execute"}) {
    SCOPED_TRACE(name);
    const PageCall call = invoke(name, json::object());
    EXPECT_FALSE(call.ok);
    // The rejection is a plain string, not an Error, which is why the type is checked too.
    EXPECT_EQ(call.failure, "Command " + std::string(name) + " not found");
    EXPECT_EQ(call.failure_type, "string");
  }
}

TEST_F(WindowTest, RefusesAMessageThatNamesNoCommand) {
  // Posted straight to the message handler, bypassing the library: a number, a bare string, an
  // object without cmd, a numeric cmd and null all lack a string command name.
  for (const char* message : {"42", "'run_rescue'", "{ args: {} }", "{ cmd: 7, args: {} }", "null"}) {
    SCOPED_TRACE(message);
    const json answer = page_json(std::string(R"(
      try {
        await window.webkit.messageHandlers.quillory.postMessage()") + message + R"();
        return JSON.stringify("answered");
      } catch (failure) { return JSON.stringify(failure.message); })");
    EXPECT_EQ(answer, kMalformedCallText);
  }
}

TEST_F(WindowTest, OpensTheFileAndFolderPickersOnTheMainThread) {
  // Cleared first because the shared dialogs keep requests and threads from earlier tests.
  dialogs_->path_requests.clear();
  dialogs_->threads.clear();
  // A path with spaces, braces and non-ASCII bytes checks that the chosen text reaches the page
  // unchanged.
  const std::string chosen = "/home/sam/old \xE2\x80\x9C""files\xE2\x80\x9D/orders {exportDir}.fp5";
  dialogs_->paths.push(chosen);
  // The queue answers the two pickers in order; the empty answer stands for a cancelled picker and
  // comes back to the page as null.
  dialogs_->paths.push(std::nullopt);
  const json answers = page_json(R"(
    const { open } = await import("/assets/shell-dialog.js");
    const file = await open({ multiple: false,
      filters: [{ name: "Supported files", extensions: ["fp3", "FP3", "fp5", "FP5"] }] });
    const folder = await open({ directory: true, multiple: false });
    return JSON.stringify([file, folder]);)");
  EXPECT_EQ(answers, json::array({chosen, nullptr}));
  ASSERT_EQ(dialogs_->path_requests.size(), 2u);
  EXPECT_FALSE(dialogs_->path_requests[0].folder);
  ASSERT_TRUE(dialogs_->path_requests[0].filter);
  EXPECT_EQ(dialogs_->path_requests[0].filter->name, "Supported files");
  EXPECT_EQ(dialogs_->path_requests[0].filter->extensions,
            (std::vector<std::string>{"fp3", "FP3", "fp5", "FP5"}));
  EXPECT_TRUE(dialogs_->path_requests[1].folder);
  EXPECT_FALSE(dialogs_->path_requests[1].filter);
  // The test body runs on the main thread that runs GLib's loop, so every picker must have been
  // opened on that same thread.
  for (const std::thread::id thread : dialogs_->threads) {
    EXPECT_EQ(thread, std::this_thread::get_id());
  }
}

TEST_F(WindowTest, AsksTheYesNoQuestionAndAnswersTheChoice) {
  dialogs_->questions.clear();
  // The queued answers are taken in call order, giving true for the first question and false for
  // the second.
  dialogs_->answers.push(true);
  dialogs_->answers.push(false);
  const std::string question =
      "That folder already has something in it (for example \xE2\x80\x9C" "a.csv\xE2\x80\x9D)."
      "\n\nSave here anyway? Files with the same names will be written over.";
  // The second question holds markup and a %s, and must be recorded exactly as given.
  const json answers = page_json(R"(
    const { ask } = await import("/assets/shell-dialog.js");
    return JSON.stringify([await ask(args.question), await ask("<b>second</b> %s")]);)",
                                 {{"question", question}});
  EXPECT_EQ(answers, json::array({true, false}));
  EXPECT_EQ(dialogs_->questions, (std::vector<std::string>{question, "<b>second</b> %s"}));
}

// ---- The four commands through the real channel.

TEST_F(WindowTest, RunsEachCommandFromThePage) {
  TempFolder files;
  const fs::path input = files / "people.fp5";
  quillory::testing::write_table_file(input, quillory::testing::people_spec());
  const fs::path app_folder = app_data_->folder();
  // Earlier tests may already have created the shared application-data folder; removing it lets
  // the first call see it missing.
  fs::remove_all(app_folder);

  // Before any run the application-data folder does not exist.
  PageCall call = invoke("make_thumbnails", {{"paths", json::array()}, {"maxEdge", 64}});
  EXPECT_FALSE(call.ok);
  EXPECT_TRUE(call.failure.starts_with("Could not resolve the app folder: ")) << call.failure;

  call = invoke("run_rescue", {{"inputPath", input.string()}, {"exportDir", nullptr},
                               {"phase", "preview"}, {"overwriteConfirmed", false}});
  ASSERT_TRUE(call.ok) << call.failure;
  EXPECT_EQ(call.value["exitCode"], 0);
  // A preview given a null export folder answers with an empty folder text.
  EXPECT_EQ(call.value["exportDir"], "");
  EXPECT_EQ(call.value["integrity"]["verified"], true);
  // The preview writes its report into the staging folder under the application-data folder, which
  // the preview has now created.
  const fs::path report = app_folder / "preview-staging" / "recovery-report.json";
  EXPECT_EQ(call.value["reportJson"], read_file(report));

  call = invoke("read_text_snippet", {{"path", report.string()}, {"maxChars", 30}});
  ASSERT_TRUE(call.ok) << call.failure;
  EXPECT_EQ(call.value, read_file(report).substr(0, 30));

  call = invoke("make_thumbnails", {{"paths", json::array({report.string()})}, {"maxEdge", 64}});
  ASSERT_TRUE(call.ok) << call.failure;
  // The report file yields an empty list.
  EXPECT_EQ(call.value, json::array());

  const fs::path out = files / "out";
  fs::create_directories(out);
  // A file already in the export folder makes the export refuse until overwriting is confirmed,
  // and it must survive the confirmed export.
  write_file(out / "kept.txt", "mine");
  call = invoke("run_rescue", {{"inputPath", input.string()}, {"exportDir", out.string()},
                               {"phase", "export"}, {"overwriteConfirmed", false}});
  EXPECT_FALSE(call.ok);
  EXPECT_TRUE(call.failure.find("already has something in it") != std::string::npos)
      << call.failure;
  call = invoke("run_rescue", {{"inputPath", input.string()}, {"exportDir", out.string()},
                               {"phase", "export"}, {"overwriteConfirmed", true}});
  ASSERT_TRUE(call.ok) << call.failure;
  EXPECT_EQ(call.value["exitCode"], 0);
  EXPECT_EQ(call.value["exportDir"], out.string());
  EXPECT_EQ(read_file(out / "people.csv"), quillory::testing::kPeopleCsv);
  EXPECT_EQ(read_file(out / "kept.txt"), "mine");

  call = invoke("reveal_in_folder", {{"path", out.string()}});
  ASSERT_TRUE(call.ok) << call.failure;
  EXPECT_EQ(call.value, nullptr);
  ASSERT_FALSE(starter_->started().empty());
  // The recording starter notes the program and its argument instead of starting anything.
  EXPECT_EQ(starter_->started().back(), std::make_pair(std::string("xdg-open"), out.string()));
}

// Arguments are read before anything runs: a command's body does not start
// and no dialog opens. (The commands' own texts end with the reader's
// description; the dialogs' are given whole.)
TEST_F(WindowTest, RefusesArgumentsThatDoNotDecode) {
  // Failures are matched by prefix: for negative or fractional numbers the text ends with the
  // reader's own description, which these cases do not fix.
  const struct {
    const char* name;
    json args;
    std::string failure;
  } cases[] = {
      {"run_rescue", {{"phase", "preview"}},
       "invalid args `inputPath` for command `run_rescue`: missing field `inputPath`"},
      {"read_text_snippet", {{"path", "/x"}, {"maxChars", -1}},
       "invalid args `maxChars` for command `read_text_snippet`: "},
      {"make_thumbnails", {{"paths", json::array()}, {"maxEdge", 1.5}},
       "invalid args `maxEdge` for command `make_thumbnails`: "},
      {"reveal_in_folder", {{"path", 7}},
       "invalid args `path` for command `reveal_in_folder`: invalid type: number, expected a string"},
      {"plugin:dialog|open", {{"multiple", true}},
       "invalid args `multiple` for command `plugin:dialog|open`: multiple selection is not offered"},
      {"plugin:dialog|open", {{"directory", "yes"}},
       "invalid args `directory` for command `plugin:dialog|open`: invalid type: string, expected a boolean"},
      {"plugin:dialog|open", {{"filters", json::array({{{"name", "a"}, {"extensions", {"x"}}},
                                                       {{"name", "b"}, {"extensions", {"y"}}}})}},
       "invalid args `filters` for command `plugin:dialog|open`: at most one filter is offered"},
      {"plugin:dialog|ask", json::object(),
       "invalid args `message` for command `plugin:dialog|ask`: missing field `message`"},
      {"plugin:dialog|ask", {{"message", 3}},
       "invalid args `message` for command `plugin:dialog|ask`: invalid type: number, expected a string"},
  };
  // Counts taken now, since the shared starter and dialogs keep earlier tests' records; unchanged
  // counts at the end show that no command body or dialog ran.
  const std::size_t reveals = starter_->started().size();
  const std::size_t dialogs = dialogs_->path_requests.size() + dialogs_->questions.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args.dump());
    const PageCall call = invoke(c.name, c.args);
    EXPECT_FALSE(call.ok);
    EXPECT_EQ(call.failure_type, "string");
    EXPECT_TRUE(call.failure.starts_with(c.failure)) << call.failure;
  }
  EXPECT_EQ(starter_->started().size(), reveals);
  EXPECT_EQ(dialogs_->path_requests.size() + dialogs_->questions.size(), dialogs);
}

TEST_F(WindowTest, AnswersTwoCallsInQuickSuccessionEachWithItsOwnAnswer) {
  TempFolder files;
  const fs::path input = files / "people.fp5";
  quillory::testing::write_table_file(input, quillory::testing::people_spec());
  // The preview creates the report read below; leaving out exportDir and overwriteConfirmed is
  // accepted here.
  ASSERT_TRUE(invoke("run_rescue", {{"inputPath", input.string()}, {"phase", "preview"}}).ok);
  const std::string report =
      read_file(app_data_->folder() / "preview-staging" / "recovery-report.json");
  // All three calls are sent before any answer is awaited, and Promise.all keeps their order, so
  // each answer must match its own call.
  const json answers = page_json(R"(
    const { invoke } = await import("/assets/shell-invoke.js");
    const settle = (call) => call.then((value) => ({ value }), (failure) => ({ failure }));
    const calls = [
      invoke("read_text_snippet", { path: args.report, maxChars: 10 }),
      invoke("read_text_snippet", { path: args.report, maxChars: 25 }),
      invoke("reveal_in_folder", { path: "" }),
    ];
    return JSON.stringify(await Promise.all(calls.map(settle)));)",
                                 {{"report", (app_data_->folder() / "preview-staging" /
                                              "recovery-report.json").string()}});
  EXPECT_EQ(answers, json::array({{{"value", report.substr(0, 10)}},
                                  {{"value", report.substr(0, 25)}},
                                  {{"failure", "That folder no longer exists."}}}));
}

TEST_F(WindowTest, PageStaysResponsiveWhileALongRunIsUnderWay) {
  TempFolder files;
  const fs::path input = files / "big.fp5";
  // A large table so that the preview takes long enough to overlap the page's quick calls.
  write_big_table_file(input, 200'000);

  // While the run goes on, the page keeps calling a quick command and
  // drawing frames; each answer notes whether the run had ended by then.
  const json seen = page_json(R"(
    const { invoke } = await import("/assets/shell-invoke.js");
    let ended = false;
    const run = invoke("run_rescue", { inputPath: args.input, phase: "preview" })
      .finally(() => { ended = true; });
    const during = [];
    for (let i = 0; i < 5; ++i) {
      await new Promise((done) => requestAnimationFrame(done));
      const answer = await invoke("no_such_command", {}).catch((failure) => failure);
      during.push({ answer, ended });
    }
    const result = await run;
    return JSON.stringify({ during, exitCode: result.exitCode });)",
                              {{"input", input.string()}});
  // Only the first answer must come before the run ended; later ones may come after on a fast
  // machine.
  ASSERT_EQ(seen["during"].size(), 5u);
  EXPECT_EQ(seen["during"][0]["answer"], "Command no_such_command not found");
  // A quick answer that arrived only after the run would mean the run held up the main loop.
  EXPECT_EQ(seen["during"][0]["ended"], false) << "the first quick answer came after the run";
  EXPECT_EQ(seen["exitCode"], 0);
}

// ---- File drops.

// A JSON.stringify replacer that writes each lone surrogate as <dcXX>, so
// that the answer reads as UTF-8.
constexpr const char* kMarkLone =
    R"((key, value) => typeof value !== "string" ? value :
         value.replace(/[\uD800-\uDFFF]/gu, (c) => `<${c.charCodeAt(0).toString(16)}>`))";

class DropTest : public WindowTest {
 protected:
  // The files are made in each test's own folder; one name has non-ASCII bytes and the other a
  // byte that is not UTF-8.
  void SetUp() override {
    one_ = files_ / "people \xC3\xBC.fp5";
    two_ = files_ / "raw\xFF.FP5";  // not UTF-8: the byte crosses as U+DCFF
    write_file(one_, "one");
    write_file(two_, "two");
    // The page subscribes through its own library, as the page script does.
    page_json(R"(
      const { onDragDropEvent } = await import("/assets/shell-events.js");
      window.unlistenDrops?.();
      window.drops = [];
      window.unlistenDrops = await onDragDropEvent((event) => window.drops.push(event));
      return "null";)");
  }
  json expected_paths() const {
    // The lone surrogate is written by kMarkLone as <dcff>, so the second path is expected in that
    // form.
    return json::array({one_.string(), (files_ / "raw<dcff>.FP5").string()});
  }
  // The event types in order, repeated "over" events folded into one.
  static std::vector<std::string> kinds(const json& drops) {
    std::vector<std::string> seen;
    for (const json& event : drops) {
      const std::string type = event["type"];
      // Only repeated over events fold: enter, over, over, drop gives enter, over, drop, while two
      // enter events in a row both stay.
      if (seen.empty() || seen.back() != type || type != "over") seen.push_back(type);
    }
    return seen;
  }

  TempFolder files_;
  fs::path one_, two_;
};

TEST_F(DropTest, ADroppedFileReachesThePageWithItsPaths) {
  // The source window offers both files; the drag starts at its centre, goes to the view's centre,
  // then moves 30 right and 20 down so that over events follow.
  DragSource source({one_, two_});
  ASSERT_TRUE(source.ready());
  const Point over = centre(x_client_rect(xid()));
  ASSERT_EQ(drag_with_pointer(centre(x_client_rect(x_window(source.window()))),
                              {over, {over.x + 30, over.y + 20}}),
            0);
  // Polls the page until a drop arrives, for at most 20 seconds.
  ASSERT_TRUE(pump_until([&] {
    return page_json("return JSON.stringify(window.drops.some((e) => e.type === 'drop'));") ==
           true;
  }, 20));
  pump_for(0.4);  // a late "leave" would show up now
  const json drops =
      page_json("return JSON.stringify(window.drops, " + std::string(kMarkLone) + ");");
  EXPECT_EQ(kinds(drops), (std::vector<std::string>{"enter", "over", "drop"})) << drops.dump();
  // Every event, enter and over included, carries both paths.
  for (const json& event : drops) EXPECT_EQ(event["paths"], expected_paths()) << event.dump();
  // The view's own handling of the drop did not take the page away.
  EXPECT_STREQ(webkit_web_view_get_uri(view()), kStartUri);
  // WebKit's own drop event (without paths) reached the page first; the
  // paths had the last word: the page took the first file it reads.
  EXPECT_EQ(page_json(R"(return JSON.stringify([
              document.querySelector("#dropzone .chosen")?.textContent,
              document.querySelector("#drop-msg .drop-msg.info")?.textContent]);)"),
            json::array({one_.string(),
                         "You dropped 2 files \xE2\x80\x94 this one is the .fp5 one, so that's the one "
                         "being used: \xE2\x80\x9Cpeople \xC3\xBC.fp5\xE2\x80\x9D."}));
  save_screenshot("window-after-drop.png", false);
}

TEST_F(DropTest, ADragThatGoesAwayEndsWithLeave) {
  DragSource source({one_, two_});
  ASSERT_TRUE(source.ready());
  const Point home = centre(x_client_rect(x_window(source.window())));
  const Point over = centre(x_client_rect(xid()));
  // The pointer returns to the source window, so the drag leaves the view instead of dropping on
  // it.
  ASSERT_EQ(drag_with_pointer(home, {over, {over.x + 30, over.y}, home}), 0);
  ASSERT_TRUE(pump_until([&] {
    return page_json("return JSON.stringify(window.drops.some((e) => e.type === 'leave'));") ==
           true;
  }, 20));
  const json drops =
      page_json("return JSON.stringify(window.drops, " + std::string(kMarkLone) + ");");
  EXPECT_EQ(kinds(drops), (std::vector<std::string>{"enter", "over", "leave"})) << drops.dump();
  // The leave event carries no paths.
  EXPECT_EQ(drops.back()["paths"], json::array());
}

// ---- A picture of the window, kept for people to look at.

TEST_F(WindowTest, LeavesAScreenshotOfTheWindow) {
  // Both pictures are kept under the artifacts folder; the second includes the window manager's
  // frame.
  save_screenshot("window-page.png", false);
  save_screenshot("window-framed.png", true);
}

}  // namespace
}  // namespace quillory::shell::gtk

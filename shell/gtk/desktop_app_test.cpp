// The desktop face from start to end: the built program opening its window
// and ending when it is closed, also in the middle of a run, and the thread
// that builds the application context.

#include "shell/gtk/desktop_app.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "run/testing/child_process.h"
#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/big_table_file.h"
#include "shell/gtk/testing/window_harness.h"
#include "shell/posix_process_start.h"
#include "shell/thread_task_runner.h"
#include "shell/xdg_app_data.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using quillory::testing::read_file;
using quillory::testing::TempFolder;

const fs::path kProgram = QUILLORY_GUI_PATH;
fs::path self_path;  // this test program, for the child below

constexpr const char* kCloseDuringRun = "--close-during-run";

TEST(DesktopAppTest, ContextThreadHasAnEightMebibyteStack) {
  std::size_t stack = 0;
  pthread_t thread{};
  const auto ran = run_on_8mib_stack([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    thread = pthread_self();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_FALSE(pthread_equal(thread, pthread_self()));
}

// The program as a user starts it: any command line without the exact
// switch opens the window; closing it ends the program with 0.
TEST(DesktopAppTest, ProgramOpensItsWindowAndEndsWhenItIsClosed) {
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, {"--RESCUE-RUN"}, {"--rescue-run=x"}, {"-rescue-run"}}) {
    SCOPED_TRACE(extra.empty() ? "no arguments" : extra[0]);
    TempFolder data;
    std::vector<std::string> argv = {kProgram.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    GSubprocess* program = start_program(argv, {"XDG_DATA_HOME=" + data.path().string()});
    ASSERT_NE(program, nullptr);
    const long pid = std::stol(g_subprocess_get_identifier(program));
    unsigned long window = 0;
    EXPECT_TRUE(pump_until([&] {
      window = x_window_of_process("Quillory", pid);
      return window != 0 && x_frame_extents(window).size() == 4;
    }));
    if (window != 0) {
      const Rect inner = x_client_rect(window);
      EXPECT_EQ(inner.width, 960);
      EXPECT_EQ(inner.height, 760);
      x_request_close(window);
    }
    EXPECT_EQ(wait_for_exit(program, 30), 0);
    g_object_unref(program);
    // Opening and closing the window leaves nothing in the data folder.
    EXPECT_TRUE(quillory::testing::folder_names(data.path()).empty());
  }
}

// The files of `folder` whose names are final, that is not temporary.
std::set<std::string> final_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const std::string& name : quillory::testing::folder_names(folder)) {
    if (!name.ends_with(".partial")) names.insert(name);
  }
  return names;
}

TEST(DesktopAppTest, ClosingDuringARunEndsAtOnceWithNoHalfWrittenExport) {
  TempFolder folder;
  const fs::path input = folder / "big.fp5";
  write_big_table_file(input, 200'000);
  // What a whole export of the file writes.
  const fs::path whole = folder / "whole";
  const auto reference = quillory::testing::run_child(
      kProgram, {kProgram.string(), "--rescue-run", "--input", input.string(), "--report",
                 (folder / "whole-report.json").string(), "--export-dir", whole.string()});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;

  const fs::path data = folder / "data";
  const fs::path out = folder / "out";
  GSubprocess* child = start_program({self_path.string(), kCloseDuringRun, input.string(),
                                      out.string()},
                                     {"XDG_DATA_HOME=" + data.string()});
  ASSERT_NE(child, nullptr);
  const long pid = std::stol(g_subprocess_get_identifier(child));
  // The export folder is made just before the run starts reading.
  EXPECT_TRUE(pump_until([&] { return fs::is_directory(out); }));
  const unsigned long window = x_window_of_process("Quillory", pid);
  ASSERT_NE(window, 0u);
  x_request_close(window);
  EXPECT_EQ(wait_for_exit(child, 30), 0);
  g_object_unref(child);

  // The run was not waited for: it never wrote its report.
  EXPECT_FALSE(fs::exists(data / "com.tollerby.quillory" / "preview-staging" /
                          "recovery-report.json"));
  // Whatever carries a final name is whole.
  const std::set<std::string> finished = final_names(out);
  for (const std::string& name : finished) {
    EXPECT_TRUE(read_file(out / name) == read_file(whole / name)) << name << " is not whole";
  }
}

// The child of the test above: the desktop face as the program runs it,
// with the real services, starting an export run from the page as the
// page does once it has loaded.
struct RunToStart {
  std::string input;
  std::string export_dir;
};

WebKitWebView* loaded_view() {
  WebKitWebView* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) found = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  return found != nullptr && !webkit_web_view_is_loading(found) ? found : nullptr;
}

[[noreturn]] void close_during_run_child(const char* input, const char* export_dir) {
  static RunToStart run{input, export_dir};
  g_timeout_add(50, [](gpointer) -> gboolean {
    WebKitWebView* view = loaded_view();
    if (view == nullptr) return G_SOURCE_CONTINUE;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "input", g_variant_new_string(run.input.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "out", g_variant_new_string(run.export_dir.c_str()));
    webkit_web_view_call_async_javascript_function(
        view, R"(
          const { invoke } = await import("/assets/shell-invoke.js");
          invoke("run_rescue", { inputPath: input, exportDir: out, phase: "export" });
          return "";)",
        -1, g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
  }, nullptr);
  const XdgAppDataResolver app_data;
  PosixProcessStarter processes;
  ThreadTaskRunner tasks;
  end_process(run_desktop({app_data, processes}, tasks));
}

}  // namespace
}  // namespace quillory::shell::gtk

int main(int argc, char** argv) {
  using namespace quillory::shell::gtk;
  if (argc == 4 && std::string_view(argv[1]) == kCloseDuringRun) {
    close_during_run_child(argv[2], argv[3]);
  }
  self_path = std::filesystem::canonical("/proc/self/exe");
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "no display: run the window tests through shell/gtk/testing/with_display.sh\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}

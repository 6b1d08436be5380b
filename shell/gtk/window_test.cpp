// The real window under an X server with a window manager: the page served
// from the embedded files, the commands and dialogs called from the page's
// own JavaScript through the real channel, file drops made with a real
// XDND drag, and what the window manager made of the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run/testing/temp_folder.h"
#include "shell/gtk/app_context.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/testing/test_services.h"
#include "shell/gtk/testing/window_harness.h"
#include "web/embedded.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;
using quillory::testing::TempFolder;

const fs::path kArtifacts = QUILLORY_TEST_ARTIFACTS;

// One window for the whole suite: WebKit's processes start once.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto built = build_app_context();
    ASSERT_TRUE(built) << built.error();
    context_ = new AppContext(std::move(*built));
    folder_ = new TempFolder;
    app_data_ = new FolderAppData(folder_->path() / "data");
    starter_ = new RecordingStarter;
    dialogs_ = new ScriptedDialogs;
    tasks_ = new JoiningTaskRunner;
    window_ = &MainWindow::open(*context_, {{*app_data_, *starter_}, *tasks_, dialogs_});
    ASSERT_TRUE(wait_for_load(window_->view()));
    // Mapped, framed by the window manager and placed.
    ASSERT_TRUE(pump_until([] { return x_frame_extents(x_window(window_->window())).size() == 4; }));
    pump_for(0.3);
  }
  static void TearDownTestSuite() {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_->window()));
    pump_for(0.2);
    delete tasks_;
    delete dialogs_;
    delete starter_;
    delete app_data_;
    delete folder_;
    delete context_;
  }

  static WebKitWebView* view() { return window_->view(); }
  static GtkWindow* window() { return window_->window(); }

  static inline AppContext* context_ = nullptr;
  static inline TempFolder* folder_ = nullptr;
  static inline FolderAppData* app_data_ = nullptr;
  static inline RecordingStarter* starter_ = nullptr;
  static inline ScriptedDialogs* dialogs_ = nullptr;
  static inline JoiningTaskRunner* tasks_ = nullptr;
  static inline MainWindow* window_ = nullptr;
};

TEST_F(WindowTest, Explore) {
  fs::create_directories(kArtifacts);
  run_page_function(view(), R"(document.body.innerHTML = "<h1 style='color:#3f6f5a'>Hello there</h1>"; document.body.style.background="#f7f3ea"; return "";)");
  pump_for(0.5);
  const std::string shot = (kArtifacts / "window-explore.png").string();
  EXPECT_EQ(run_tool({"import", "-window", std::to_string(x_window(window())), shot}), 0);
  auto r = run_page_function(view(), R"(
     const res = await fetch("/assets/app.css");
     return JSON.stringify({status: res.status, type: res.headers.get("content-type"), csp: res.headers.get("content-security-policy"), body: await res.text()});)");
  std::cerr << (r ? *r : "ERR " + r.error()) << "\n";
  r = run_page_function(view(), R"(
     const res = await fetch("/nope");
     return JSON.stringify({status: res.status, type: res.headers.get("content-type"), body: await res.text()});)");
  std::cerr << (r ? *r : "ERR " + r.error()) << "\n";
  auto c = invoke_from_page(view(), "run_rescue", {{"a", 1}});
  std::cerr << c.ok << " " << c.value.dump() << " " << c.failure << " " << c.failure_type << "\n";
  c = invoke_from_page(view(), "nope", {{"a", 1}});
  std::cerr << c.ok << " " << c.value.dump() << " " << c.failure << " " << c.failure_type << "\n";
  const auto rect = x_client_rect(x_window(window()));
  std::cerr << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << "\n";
  for (long e : x_frame_extents(x_window(window()))) std::cerr << e << " ";
  std::cerr << "\ntitle " << x_window_title(x_window(window())) << "\n";
}


// A small window of the test's own that offers files for dragging, as a
// file manager does: a text/uri-list drag source.
class DragSource {
 public:
  explicit DragSource(std::vector<fs::path> files) : files_(std::move(files)) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, "drag source");
    gtk_window_set_default_size(window_, 160, 120);
    gtk_window_move(window_, 10, 10);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("files"));
    gtk_container_add(GTK_CONTAINER(window_), box);
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(box);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), this);
    gtk_widget_show_all(GTK_WIDGET(window_));
  }
  ~DragSource() { gtk_widget_destroy(GTK_WIDGET(window_)); }
  GtkWindow* window() const { return window_; }

 private:
  static void on_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                     gpointer self) {
    std::vector<gchar*> uris;
    for (const fs::path& file : static_cast<DragSource*>(self)->files_) {
      uris.push_back(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    }
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(data, uris.data());
    for (gchar* uri : uris) g_free(uri);
  }
  std::vector<fs::path> files_;
  GtkWindow* window_;
};

struct Point {
  int x, y;
};
Point centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// One xdotool run: press the first button at `from`, move in small steps
// through `path`, release at the last point.
std::vector<std::string> drag_command(Point from, const std::vector<Point>& path) {
  std::vector<std::string> argv = {"xdotool", "mousemove", "--sync", std::to_string(from.x),
                                   std::to_string(from.y), "sleep", "0.2", "mousedown", "1"};
  Point at = from;
  for (const Point& next : path) {
    for (int i = 1; i <= 8; ++i) {
      argv.insert(argv.end(), {"sleep", "0.04", "mousemove", std::to_string(at.x + (next.x - at.x) * i / 8),
                               std::to_string(at.y + (next.y - at.y) * i / 8)});
    }
    at = next;
  }
  argv.insert(argv.end(), {"sleep", "0.3", "mouseup", "1"});
  return argv;
}

TEST_F(WindowTest, ExploreDrag) {
  TempFolder files;
  const fs::path one = files / "people \xC3\xBC.fp5";
  const fs::path two = files / "raw\xFF.fp5";
  quillory::testing::write_file(one, "x");
  quillory::testing::write_file(two, "y");
  DragSource source({one, two});
  ASSERT_TRUE(pump_until([&] { return x_frame_extents(x_window(source.window())).size() == 4; }));
  pump_for(0.3);
  ASSERT_TRUE(run_page_function(view(), R"(
    const { onDragDropEvent } = await import("/assets/shell-events.js");
    window.drops = [];
    await onDragDropEvent((event) => window.drops.push(event));
    return "";)"));
  const Point from = centre(x_client_rect(x_window(source.window())));
  const Point to = centre(x_client_rect(x_window(window())));
  const auto steps = drag_command(from, {to, {to.x + 10, to.y + 10}});
  EXPECT_EQ(run_tool(steps), 0);
  pump_for(1.0);
  const auto drops = run_page_function(view(), "return JSON.stringify(window.drops);");
  std::cerr << (drops ? *drops : drops.error()) << "\n";
}
}  // namespace
}  // namespace quillory::shell::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "window tests: no display; run them through testing/with_display.sh\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}

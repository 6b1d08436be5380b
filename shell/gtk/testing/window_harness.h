#pragma once
// Driving the real window from a test: running GLib's main loop until
// something holds, calling the page's JavaScript, running X tools, and
// reading what the X server and the window manager made of the window.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::shell::gtk::testing {

// Runs the default main context until `done` holds; false when `seconds`
// passed first.
bool pump_until(const std::function<bool()>& done, double seconds = 60);
// Runs the default main context for `seconds`.
void pump_for(double seconds);

// Until the view has loaded `uri` (or any page, when empty).
bool wait_for_load(WebKitWebView* view, double seconds = 60);

// Runs `body` as the body of an async JavaScript function in the page, its
// arguments named by the keys of `arguments` (a JSON object of texts, numbers,
// booleans and arrays of texts). The function must return a text; the answer
// is that text, or the failure WebKit reports.
std::expected<std::string, std::string> run_page_function(WebKitWebView* view,
                                                          const std::string& body,
                                                          const nlohmann::json& arguments = {});

// Saves `window` as the X server shows it, as a PNG at `file`, once the
// page has painted a fresh frame; `framed` takes the window manager's frame
// too. The picture (the caller unrefs it), or nullptr when none was taken.
GdkPixbuf* save_window_picture(WebKitWebView* view, GtkWindow* window,
                               const std::filesystem::path& file, bool framed = false);
// The different colours on a grid of every fourth pixel: a page that did not
// paint shows one flat colour.
std::size_t sampled_colours(GdkPixbuf* picture);

// A command called through the page-side library, as the page calls it.
struct PageCall {
  bool ok = false;
  nlohmann::json value;     // the resolved value
  std::string failure;      // the rejection, when it is a text
  std::string failure_type; // typeof the rejection
};
PageCall invoke_from_page(WebKitWebView* view, std::string_view name, const nlohmann::json& args);

// Runs a program (xdotool, import, ...) to its end while the main loop keeps
// running, so that the window can answer it. Its exit status, or -1.
int run_tool(const std::vector<std::string>& argv, double seconds = 60);

// A program started apart from the test, with `environment` added to the
// test's own ("NAME=value" entries).
GSubprocess* start_program(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment = {});
// Its exit status once it has ended, running the main loop meanwhile; -1
// when it ended by a signal or `seconds` passed first.
int wait_for_exit(GSubprocess* process, double seconds = 60);

// ---- The X side.

unsigned long x_window(GtkWindow* window);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The window's inner area, in root coordinates, as the X server has it.
Rect x_client_rect(unsigned long window);
// Left, right, top and bottom of the frame the window manager drew.
std::vector<long> x_frame_extents(unsigned long window);
Rect x_screen_rect();
// A top-level window of `type` (a dialog, a file chooser) once it is mapped
// and the window manager has framed it; nullptr when none was within `seconds`.
GtkWidget* shown_framed_toplevel(GType type, double seconds = 60);
std::string x_window_title(unsigned long window);  // _NET_WM_NAME
std::vector<unsigned long> x_cardinals(unsigned long window, const char* property);
// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
void x_request_close(unsigned long window);
// Top-level client windows whose title is exactly `title`.
std::vector<unsigned long> x_windows_titled(std::string_view title);
// The client window of process `pid` titled `title`, or 0.
unsigned long x_window_of_process(std::string_view title, long pid);

}  // namespace quillory::shell::gtk::testing

/*
 * Helpers that let window tests wait, script the page and watch the X server. pump_until and
 * pump_for spin the default GLib main context against a deadline, and every other wait here is
 * built on them. run_page_function wraps a body in an async JavaScript function call whose result
 * comes back through that loop; the picture and invoke helpers build on it. Programs such as
 * xdotool and import run as subprocesses through start_program, wait_for_exit and run_tool. The x_
 * functions read window geometry and EWMH properties over an Xlib connection of their own.
 */
#include "shell/gtk/testing/window_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace quillory::shell::gtk::testing {
namespace {

using Clock = std::chrono::steady_clock;

Display* x_display() {
  // The test's own connection, apart from GDK's.
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// Interned on each call with only_if_exists False, so a name not yet known to the server is
// created rather than returning None.
Atom atom(const char* name) { return XInternAtom(x_display(), name, False); }

// The raw items of a property; empty when absent.
template <typename Item>
std::vector<Item> property_items(unsigned long window, const char* property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Item> items;
  // Reads up to 2^24 32-bit units from offset 0 without deleting the property; a missing property
  // or one of another type yields no items.
  if (XGetWindowProperty(x_display(), window, atom(property), 0, 1L << 24, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Items are read as Item directly, so Item must match how Xlib stores the format: long for
    // 32-bit data, char for 8-bit.
    const Item* first = reinterpret_cast<const Item*>(data);
    items.assign(first, first + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

}  // namespace

// `done` is checked before every iteration, so an already true condition returns at once without
// pumping; the deadline is tested only after a false check.
bool pump_until(const std::function<bool()>& done, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    // Non-blocking iteration; when no source was ready it sleeps 2 ms rather than spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void pump_for(double seconds) {
  // Runs the main loop for the full time; the result is always false and is ignored.
  pump_until([] { return false; }, seconds);
}

bool wait_for_load(WebKitWebView* view, double seconds) {
  bool finished = false;
  // Either a LOAD_FINISHED signal or an idle view that already has a URI ends the wait, so a load
  // that finished before this call is not missed.
  const gulong handler = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
      }),
      &finished);
  const bool loaded = pump_until(
      [&] { return finished || (!webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view)); },
      seconds);
  // The handler points at the local flag, so it is disconnected before returning.
  g_signal_handler_disconnect(view, handler);
  return loaded;
}

std::expected<std::string, std::string> run_page_function(WebKitWebView* view,
                                                          const std::string& body,
                                                          const nlohmann::json& arguments) {
  // Filled in by the completion callback, which sets done after the result.
  struct Outcome {
    bool done = false;
    std::expected<std::string, std::string> result = std::unexpected(std::string("no answer"));
  } outcome;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  // The arguments cross as one JSON string named `input`, which the body parses again, so any JSON
  // value can be passed; {"s":"main"} becomes args.s.
  g_variant_builder_add(&builder, "{sv}", "input", g_variant_new_string(arguments.dump().c_str()));
  const std::string script = "const args = JSON.parse(input);\n" + body;
  // The body runs as an async function, so it may await; its return value is turned into a string,
  // which is why callers return JSON.stringify output.
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, g_variant_builder_end(&builder), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& out = *static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result,
                                                                  &error);
        if (value == nullptr) {
          out.result = std::unexpected(std::string(error->message));
          g_error_free(error);
        } else {
          gchar* text = jsc_value_to_string(value);
          out.result = std::string(text);
          g_free(text);
          g_object_unref(value);
        }
        out.done = true;
      },
      &outcome);
  // Uses pump_until's default timeout.
  if (!pump_until([&] { return outcome.done; })) return std::unexpected(std::string("timed out"));
  return outcome.result;
}

GdkPixbuf* save_window_picture(WebKitWebView* view, GtkWindow* window,
                               const std::filesystem::path& file, bool framed) {
  // Waits two animation frames, so the latest change is laid out and painted before the capture.
  if (!run_page_function(view, R"(
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        return "null";)")) {
    return nullptr;
  }
  pump_for(0.3);
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Any old picture is removed first, so a failed capture leaves no earlier file to load; errors
  // from both steps are ignored.
  std::filesystem::remove(file, ignored);
  std::vector<std::string> argv = {"import", "-window", std::to_string(x_window(window)),
                                   file.string()};
  // Inserted right after the program name, before -window, so that import includes the window
  // manager's frame.
  if (framed) argv.insert(argv.begin() + 1, "-frame");
  if (run_tool(argv) != 0) return nullptr;
  // The caller owns the returned pixbuf; null when the file cannot be loaded.
  return gdk_pixbuf_new_from_file(file.c_str(), nullptr);
}

// Counts distinct RGB colours on a 4-pixel grid, ignoring alpha. A 960x760 picture is sampled at
// 240x190 = 45600 points, and a blank window gives 1.
std::size_t sampled_colours(GdkPixbuf* picture) {
  std::set<std::uint32_t> colours;
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  for (int y = 0; y < gdk_pixbuf_get_height(picture); y += 4) {
    for (int x = 0; x < gdk_pixbuf_get_width(picture); x += 4) {
      const guchar* p = pixels + y * stride + x * channels;
      colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  }
  return colours.size();
}

PageCall invoke_from_page(WebKitWebView* view, std::string_view name, const nlohmann::json& args) {
  // Imports the page's own invoke module and reports either the value or the thrown failure as
  // JSON, so a rejection comes back as data. An undefined value is sent as null because
  // JSON.stringify would drop the key.
  const auto answer = run_page_function(view, R"(
    const { invoke } = await import("/assets/shell-invoke.js");
    try {
      const value = await invoke(args.name, args.args);
      return JSON.stringify({ ok: true, value: value === undefined ? null : value });
    } catch (failure) {
      return JSON.stringify({ ok: false, failure: String(failure), type: typeof failure });
    })",
                                        {{"name", name}, {"args", args}});
  PageCall call;
  // Only a failure of the page function itself, a script error or a timeout, lands here; ok keeps
  // its default.
  if (!answer) {
    call.failure = "the page function failed: " + answer.error();
    return call;
  }
  // parse and at() throw if the answer lacks these fields.
  const nlohmann::json parsed = nlohmann::json::parse(*answer);
  call.ok = parsed.at("ok").get<bool>();
  if (call.ok) {
    call.value = parsed.at("value");
  } else {
    call.failure = parsed.at("failure").get<std::string>();
    call.failure_type = parsed.at("type").get<std::string>();
  }
  return call;
}

GSubprocess* start_program(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
  // Pointers into `argv`, which outlives the spawn; the array is null-terminated as
  // g_subprocess_launcher_spawnv requires.
  std::vector<const char*> raw;
  for (const std::string& arg : argv) raw.push_back(arg.c_str());
  raw.push_back(nullptr);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
  for (const std::string& entry : environment) {
    // Each entry is split at its first '='. An entry without one yields the whole entry as the
    // name, and npos+1 wraps to 0, so the whole entry is also the value.
    const auto equals = entry.find('=');
    g_subprocess_launcher_setenv(launcher, entry.substr(0, equals).c_str(),
                                 entry.substr(equals + 1).c_str(), TRUE);
  }
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, raw.data(), &error);
  g_object_unref(launcher);
  // The error text is dropped; callers test for a null process.
  if (process == nullptr) g_error_free(error);
  return process;
}

int wait_for_exit(GSubprocess* process, double seconds) {
  if (process == nullptr) return -1;
  bool done = false;
  // Completion only sets the flag; the exit status is read from the process afterwards.
  g_subprocess_wait_async(
      process, nullptr,
      [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &done);
  int status = -1;
  // -1 on timeout, on a failed start, or when the process ended by a signal rather than by
  // exiting.
  if (pump_until([&] { return done; }, seconds) && g_subprocess_get_if_exited(process)) {
    status = g_subprocess_get_exit_status(process);
  }
  // On timeout the process is killed, and the loop is pumped for up to ten more seconds for the
  // wait to complete.
  if (!done) {
    g_subprocess_force_exit(process);
    pump_until([&] { return done; }, 10);
  }
  return status;
}

int run_tool(const std::vector<std::string>& argv, double seconds) {
  GSubprocess* process = start_program(argv);
  const int status = wait_for_exit(process, seconds);
  // start_program returned a new reference, which is released here.
  if (process != nullptr) g_object_unref(process);
  return status;
}

unsigned long x_window(GtkWindow* window) {
  // The window must be realized, or there is no GdkWindow to read.
  return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window)));
}

Rect x_client_rect(unsigned long window) {
  XWindowAttributes attributes{};
  // Width and height come from the attributes. The position is the client area's top-left corner
  // translated to root coordinates, so it excludes the window manager's frame.
  XGetWindowAttributes(x_display(), window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(x_display(), window, DefaultRootWindow(x_display()), 0, 0, &x, &y,
                        &child);
  return {x, y, attributes.width, attributes.height};
}

std::vector<long> x_frame_extents(unsigned long window) {
  // Left, right, top and bottom, set by the window manager once it frames a window; the wait
  // helpers treat four values as framed.
  return property_items<long>(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
}

GtkWidget* shown_framed_toplevel(GType type, double seconds) {
  GtkWidget* found = nullptr;
  // found keeps the last mapped match seen across polls; the wait ends when that window has all
  // four frame extents.
  const bool framed = pump_until([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
      if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, type) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) {
        found = GTK_WIDGET(w->data);
      }
    }
    g_list_free(windows);
    return found != nullptr && x_frame_extents(x_window(GTK_WINDOW(found))).size() == 4;
  }, seconds);
  return framed ? found : nullptr;
}

Rect x_screen_rect() {
  Screen* screen = DefaultScreenOfDisplay(x_display());
  return {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
}

std::string x_window_title(unsigned long window) {
  // The EWMH UTF-8 title; a window with only the older WM_NAME gives an empty string.
  const auto bytes = property_items<char>(window, "_NET_WM_NAME", atom("UTF8_STRING"));
  return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned long> x_cardinals(unsigned long window, const char* property) {
  // Xlib hands 32-bit items over as C longs, sign-extended.
  std::vector<unsigned long> items = property_items<unsigned long>(window, property, XA_CARDINAL);
  // 0xFFFFFFFF read back as -1 is masked to 4294967295 again.
  for (unsigned long& item : items) item &= 0xFFFFFFFFul;
  return items;
}

void x_request_close(unsigned long window) {
  XEvent event{};
  // The standard WM_DELETE_WINDOW message, as a window manager sends for its close button; the
  // client decides whether to close.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // Sent straight to the client with no event mask, and flushed so that it leaves Xlib's buffer
  // now.
  XSendEvent(x_display(), window, False, NoEventMask, &event);
  XFlush(x_display());
}

std::vector<unsigned long> x_windows_titled(std::string_view title) {
  std::vector<unsigned long> found;
  // Goes through the window manager's list of managed clients and keeps every exact title match.
  for (const unsigned long client : property_items<unsigned long>(
           DefaultRootWindow(x_display()), "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (x_window_title(client) == title) found.push_back(client);
  }
  return found;
}

unsigned long x_window_of_process(std::string_view title, long pid) {
  for (const unsigned long window : x_windows_titled(title)) {
    const auto owner = x_cardinals(window, "_NET_WM_PID");
    // Only a window with exactly one _NET_WM_PID value equal to `pid` counts; 0 when none matches.
    if (owner.size() == 1 && static_cast<long>(owner[0]) == pid) return window;
  }
  return 0;
}

}  // namespace quillory::shell::gtk::testing

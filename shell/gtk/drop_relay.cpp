#include "shell/gtk/drop_relay.h"

#include "shell/gtk/drop_paths.h"
#include "shell/gtk/page_origin.h"
#include "shell/page_path_text.h"

namespace quillory::shell::gtk {
namespace {

// GTK sends drag-leave just before drag-drop; "leave" waits this long so
// that a drop can cancel it.
constexpr guint kLeaveDelayMs = 120;

constexpr const char* kUriListTarget = "text/uri-list";

struct DropRelay {
  WebKitWebView* view = nullptr;
  GdkDragContext* drag = nullptr;  // the drag under way; compared, never used
  bool offers_uris = false;
  bool have_paths = false;
  bool entered = false;
  bool drop_waiting = false;
  std::vector<std::string> paths;
  guint leave_timer = 0;

  void cancel_leave() {
    if (leave_timer != 0) g_source_remove(leave_timer);
    leave_timer = 0;
  }
  void reset() {
    cancel_leave();
    drag = nullptr;
    offers_uris = have_paths = entered = drop_waiting = false;
    paths.clear();
  }
  void send(const char* type) { deliver_drop_event(view, type, paths); }
  // The page hears of the drop after WebKit has given it its own drop event
  // (without paths), so that the paths have the last word.
  void send_drop_after_webkit() {
    struct Late {
      WebKitWebView* view;
      std::vector<std::string> paths;
    };
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          const auto* late = static_cast<Late*>(data);
          deliver_drop_event(late->view, "drop", late->paths);
          return G_SOURCE_REMOVE;
        },
        new Late{static_cast<WebKitWebView*>(g_object_ref(view)), paths},
        [](gpointer data) {
          auto* late = static_cast<Late*>(data);
          g_object_unref(late->view);
          delete late;
        });
  }
};

bool offers_uri_list(GdkDragContext* drag) {
  const GdkAtom uri_list = gdk_atom_intern_static_string(kUriListTarget);
  for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr;
       target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

void begin(DropRelay& relay, GdkDragContext* drag) {
  if (relay.entered) relay.send("leave");  // the earlier drag ended unseen
  relay.reset();
  relay.drag = drag;
  relay.offers_uris = offers_uri_list(drag);
}

gboolean on_motion(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer data) {
  auto& relay = *static_cast<DropRelay*>(data);
  relay.cancel_leave();  // back inside before "leave" went out
  if (drag != relay.drag) begin(relay, drag);
  if (relay.entered) {
    relay.send("over");
  } else if (relay.have_paths || !relay.offers_uris) {
    // Without a URI list there are no paths to wait for. With one, WebKit
    // asks for the drag's data now and "enter" follows when it arrives.
    relay.entered = true;
    relay.send("enter");
  }
  return FALSE;
}

void on_data(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* selection, guint,
             guint, gpointer data) {
  auto& relay = *static_cast<DropRelay*>(data);
  if (drag != relay.drag || relay.have_paths) return;
  if (gtk_selection_data_get_target(selection) != gdk_atom_intern_static_string(kUriListTarget)) {
    return;
  }
  gchar** uris = gtk_selection_data_get_uris(selection);
  relay.paths = local_paths_from_uris(uris);
  g_strfreev(uris);
  relay.have_paths = true;
  if (relay.drop_waiting) {
    relay.send_drop_after_webkit();
    relay.reset();
  } else if (!relay.entered) {
    relay.entered = true;
    relay.send("enter");
  }
}

void on_leave(GtkWidget*, GdkDragContext* drag, guint, gpointer data) {
  auto& relay = *static_cast<DropRelay*>(data);
  if (drag != relay.drag || relay.drop_waiting) return;
  relay.cancel_leave();
  relay.leave_timer = g_timeout_add(
      kLeaveDelayMs,
      [](gpointer pending) -> gboolean {
        auto& late = *static_cast<DropRelay*>(pending);
        late.leave_timer = 0;
        if (late.entered) {
          late.paths.clear();
          late.send("leave");
        }
        late.reset();
        return G_SOURCE_REMOVE;
      },
      &relay);
}

gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer data) {
  auto& relay = *static_cast<DropRelay*>(data);
  relay.cancel_leave();
  if (drag != relay.drag) begin(relay, drag);
  if (relay.offers_uris && !relay.have_paths) {
    relay.drop_waiting = true;  // sent when the data arrives
  } else {
    relay.send_drop_after_webkit();
    relay.reset();
  }
  return FALSE;
}

}  // namespace

void relay_file_drops(WebKitWebView* view) {
  auto* relay = new DropRelay;
  relay->view = view;
  g_object_set_data_full(G_OBJECT(view), "quillory-drop-relay", relay, [](gpointer data) {
    auto* owned = static_cast<DropRelay*>(data);
    owned->cancel_leave();
    delete owned;
  });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), relay);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), relay);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), relay);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), relay);
}

void deliver_drop_event(WebKitWebView* view, const char* type,
                        const std::vector<std::string>& paths) {
  if (!is_page_uri(webkit_web_view_get_uri(view))) return;
  // Function arguments carry texts only: the list goes as JSON text that
  // the page parses. The paths are native and cross in the page's form.
  std::string list = "[";
  for (const std::string& path : paths) {
    if (list.size() > 1) list += ',';
    list += page_text_json(path);
  }
  list += ']';
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "type", g_variant_new_string(type));
  g_variant_builder_add(&arguments, "{sv}", "pathList", g_variant_new_string(list.c_str()));
  static const std::string script =
      std::string("window.dispatchEvent(new CustomEvent(\"") + kDragDropEvent +
      "\", {detail: {type: type, paths: JSON.parse(pathList)}}));";
  webkit_web_view_call_async_javascript_function(view, script.c_str(), -1,
                                                 g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quillory::shell::gtk

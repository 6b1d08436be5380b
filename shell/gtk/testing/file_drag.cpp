/*
 * Provides a real X drag of files for window tests. DragSource opens a small toplevel whose event
 * box, dragged with the first button, offers its files as a URI list for copying. The URIs are
 * built only when a drop target asks for the data. drag_with_pointer builds a single xdotool
 * command that presses, moves in steps and releases the pointer. A test shows the source, waits
 * for ready(), then drags from a point inside it to the target.
 */
#include "shell/gtk/testing/file_drag.h"

#include <string>

namespace quillory::shell::gtk::testing {

namespace fs = std::filesystem;

// Integer halves, so odd sizes round toward the left and top; a 161x121 rect at (0,0) gives
// (80,60).
Point centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

DragSource::DragSource(std::vector<fs::path> files) : files_(std::move(files)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, "drag source");
  gtk_window_set_default_size(window_, 160, 120);
  gtk_window_move(window_, 10, 10);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("files"));
  gtk_container_add(GTK_CONTAINER(window_), box);
  // No targets at first; the URI targets added next make the text/uri-list family the offer.
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(box);
  // The instance pointer lets the static handler reach files_; the box dies with the window in the
  // destructor, before this object goes.
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), this);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

DragSource::~DragSource() { gtk_widget_destroy(GTK_WIDGET(window_)); }

bool DragSource::ready() const {
  // Framed once the window manager has set all four _NET_FRAME_EXTENTS values (left, right, top,
  // bottom); waits with pump_until's default timeout.
  return pump_until([&] { return x_frame_extents(x_window(window_)).size() == 4; });
}

void DragSource::on_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                        gpointer self) {
  std::vector<gchar*> uris;
  for (const fs::path& file : static_cast<DragSource*>(self)->files_) {
    uris.push_back(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  }
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
  // The selection data takes its own copy, so every URI is freed here; the final null entry is
  // ignored by g_free.
  for (gchar* uri : uris) g_free(uri);
}

int drag_with_pointer(Point from, const std::vector<Point>& path) {
  std::vector<std::string> argv = {"xdotool", "mousemove", std::to_string(from.x),
                                   std::to_string(from.y), "sleep", "0.2", "mousedown", "1"};
  Point at = from;
  for (const Point& next : path) {
    // Each leg is cut into eight moves 40 ms apart; from (0,0) to (80,40) the moves land at
    // (10,5), (20,10) and on up to (80,40), so the target sees motion as a hand would make it.
    for (int i = 1; i <= 8; ++i) {
      argv.insert(argv.end(), {"sleep", "0.04", "mousemove",
                               std::to_string(at.x + (next.x - at.x) * i / 8),
                               std::to_string(at.y + (next.y - at.y) * i / 8)});
    }
    at = next;
  }
  // A short rest at the last point, so the target handles the final motion before the drop.
  argv.insert(argv.end(), {"sleep", "0.3", "mouseup", "1"});
  return run_tool(argv);
}

}  // namespace quillory::shell::gtk::testing

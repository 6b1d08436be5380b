#pragma once
// Real file drags for the window tests: a window that offers files as a
// file manager does, and a pointer that carries them over with XTEST.

#include <gtk/gtk.h>

#include <filesystem>
#include <vector>

#include "shell/gtk/testing/window_harness.h"

namespace quillory::shell::gtk::testing {

struct Point {
  int x, y;
};
Point centre(const Rect& r);

// A window of the test's own whose label can be dragged: a text/uri-list
// drag source offering `files`.
class DragSource {
 public:
  explicit DragSource(std::vector<std::filesystem::path> files);
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;
  ~DragSource();

  // Mapped and framed by the window manager.
  bool ready() const;
  GtkWindow* window() const { return window_; }

 private:
  static void on_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                     gpointer self);
  std::vector<std::filesystem::path> files_;
  GtkWindow* window_;
};

// A real drag with the pointer: press the first button at `from`, move in
// small steps through `path`, release at its last point. The exit status of
// xdotool.
int drag_with_pointer(Point from, const std::vector<Point>& path);

}  // namespace quillory::shell::gtk::testing

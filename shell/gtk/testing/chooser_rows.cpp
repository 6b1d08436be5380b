/*
 * Drives a GTK file chooser dialog the way a user would. It waits for the dialog to be mapped and
 * framed, and finds its tree view by walking the widget tree. It switches the chooser to the
 * item's parent folder, then moves the tree view's cursor row by row until the chooser reports the
 * item as its filename. Every wait pumps the default GLib main context through the window harness
 * helpers.
 */
#include "shell/gtk/testing/chooser_rows.h"

#include "shell/gtk/testing/window_harness.h"

namespace quillory::shell::gtk::testing {
namespace {

// The chooser's listing: the one tree view inside the dialog.
GtkTreeView* listing(GtkWidget* widget) {
  // Depth-first search: a tree view ends the descent at once; otherwise each child of a container
  // is searched in turn.
  if (GTK_IS_TREE_VIEW(widget)) return GTK_TREE_VIEW(widget);
  GtkTreeView* found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          auto& found_here = *static_cast<GtkTreeView**>(data);
          // Once a tree view is found, later siblings are skipped, so the first one in forall
          // order wins; forall also visits internal children, which gtk_container_foreach would
          // not.
          if (found_here == nullptr) found_here = listing(child);
        },
        &found);
  }
  return found;
}

// True when the chooser getter `get` returns a name equal to `path`; a null answer counts as no
// match, and the newly allocated string is freed whatever the outcome.
bool names(GtkFileChooser* chooser, gchar* (*get)(GtkFileChooser*),
           const std::filesystem::path& path) {
  gchar* named = get(chooser);
  const bool same = named != nullptr && path == named;
  g_free(named);
  return same;
}

}  // namespace

GtkFileChooser* shown_file_chooser(double seconds) {
  GtkWidget* found = shown_framed_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG, seconds);
  if (found == nullptr) return nullptr;
  pump_for(0.3);  // focused and ready for keys
  return GTK_FILE_CHOOSER(found);
}

bool select_row(GtkFileChooser* chooser, const std::filesystem::path& item, double seconds) {
  GtkTreeView* view = listing(GTK_WIDGET(chooser));
  if (view == nullptr) return false;
  const std::filesystem::path folder = item.parent_path();
  // Setting the folder reloads the listing asynchronously, so the rows are only used once the pump
  // below sees both the folder change and a non-empty model.
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  const auto rows = [&] {
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    return model == nullptr ? 0 : gtk_tree_model_iter_n_children(model, nullptr);
  };
  if (!pump_until([&] { return names(chooser, gtk_file_chooser_get_current_folder, folder) && rows() > 0; },
                  seconds)) {
    return false;
  }
  pump_for(0.5);  // the folder's listing complete
  // rows() is read again on each pass, so a listing that still changes is followed. Each row gets
  // up to one second to show up as the chooser's filename; with the item on row 3, rows 0 to 2
  // each cost a full second first.
  for (int row = 0; row < rows(); ++row) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    // Moving the cursor without starting editing selects that row, as a click would.
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
    if (pump_until([&] { return names(chooser, gtk_file_chooser_get_filename, item); }, 1)) {
      return true;
    }
  }
  return false;
}

}  // namespace quillory::shell::gtk::testing

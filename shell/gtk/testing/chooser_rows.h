#pragma once
// Choosing in GTK's own file chooser as a user does: opening a folder and
// selecting the row of an item in its listing. (A typed location is
// completed to the display name, which for a name that is not UTF-8 names
// something else.)

#include <gtk/gtk.h>

#include <filesystem>

namespace quillory::shell::gtk::testing {

// The file chooser dialog on screen, once mapped and framed; nullptr when
// none came within `seconds`.
GtkFileChooser* shown_file_chooser(double seconds = 20);

// Opens the folder of `item` in `chooser` and selects the row that is
// `item`, as a click on it would. False when the listing, as the chooser's
// filter left it, has no such row.
bool select_row(GtkFileChooser* chooser, const std::filesystem::path& item, double seconds = 20);

}  // namespace quillory::shell::gtk::testing

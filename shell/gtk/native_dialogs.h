#pragma once
// The page's dialogs as GTK shows them: GtkFileChooserNative for a file
// (with its filter) or a folder, and a modal yes/no GtkMessageDialog, all
// over the window and without a nested main loop. The question's text wraps,
// long words and names of one grapheme cluster too, so the dialog and both
// its buttons stay on the screen.

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "shell/dialogs.h"

namespace quillory::shell::gtk {

class NativeDialogs final : public Dialogs {
 public:
  // `parent` must outlive the dialogs it shows.
  explicit NativeDialogs(GtkWindow* parent) : parent_(parent) {}

  void pick_path(bool folder, const std::optional<FileFilter>& filter,
                 std::function<void(std::optional<std::string>)> done) override;
  void ask_yes_no(const std::string& message, std::function<void(bool)> done) override;

 private:
  GtkWindow* parent_;
};

// A glob pattern that matches the extension `extension` literally.
std::string extension_pattern(const std::string& extension);

// What that pattern matches, on a file name's own bytes: the name ends in
// "." and `extension`, letter case as given.
bool name_has_extension(std::string_view name, std::string_view extension);

}  // namespace quillory::shell::gtk

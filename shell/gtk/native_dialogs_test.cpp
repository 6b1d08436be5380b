// The real GTK dialogs, answered from the keyboard through the X server.

#include "shell/gtk/native_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run/testing/temp_folder.h"
#include "shell/gtk/testing/chooser_rows.h"
#include "shell/gtk/testing/window_harness.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using quillory::testing::TempFolder;

// Each glob metacharacter is wrapped in brackets so that it matches only itself: "f*[?]\\" gives
// f, [*], [[], [?], []], [\]. An empty extension gives "*.", which matches any name ending in a
// dot.
TEST(ExtensionPatternTest, MatchesTheExtensionLiterally) {
  EXPECT_EQ(extension_pattern("fp5"), "*.fp5");
  EXPECT_EQ(extension_pattern("FP5"), "*.FP5");
  EXPECT_EQ(extension_pattern("f*[?]\\"), "*.f[*][[][?][]][\\]");
  EXPECT_EQ(extension_pattern(""), "*.");
}

// The comparison runs on raw bytes, so bytes that are not UTF-8 before the dot do not matter. Case
// must match, and "f*" matches only a literal star. ".fp5" passes because it is one byte longer
// than "fp5" and that byte is the dot; a bare "fp5" fails the length test.
TEST(NameHasExtensionTest, ReadsTheNamesOwnBytes) {
  const struct {
    const char* name;
    const char* extension;
    bool matches;
  } cases[] = {
      {"people.fp5", "fp5", true},
      {"Adressen f\xFCr.fp5", "fp5", true},
      {"Kontakte Br\x9A.FP5", "FP5", true},
      {"\xFF.fp5", "fp5", true},
      {".fp5", "fp5", true},
      {"people.FP5", "fp5", false},
      {"people.fp5.txt", "fp5", false},
      {"peoplefp5", "fp5", false},
      {"fp5", "fp5", false},
      {"a.f*", "f*", true},
      {"a.fx", "f*", false},
  };
  // On a mismatch the name and extension are printed, so a failing row can be told apart from the
  // others.
  for (const auto& c : cases) {
    EXPECT_EQ(name_has_extension(c.name, c.extension), c.matches) << c.name << " " << c.extension;
  }
}

// Each test gets a real, shown top-level window to act as the dialogs' parent, and a fresh
// temporary folder for its files.
class NativeDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(parent_, "Quillory");
    gtk_window_set_default_size(parent_, 400, 300);
    gtk_widget_show_all(GTK_WIDGET(parent_));
    // The test waits until the window manager reports all four frame extents for the parent, so
    // that the dialogs open over a window that is already framed.
    ASSERT_TRUE(pump_until([&] { return x_frame_extents(x_window(parent_)).size() == 4; }));
  }
  void TearDown() override { gtk_widget_destroy(GTK_WIDGET(parent_)); }

  // The dialog GTK opened over the parent, once it is on screen.
  template <typename Kind>
  Kind* shown_dialog(GType type) {
    // On each pass the top-levels are scanned, and the last mapped window of `type` is kept. The
    // result of pump_until is not checked: after a timeout this returns whatever the last pass
    // found, which may be nullptr or a dialog that was never framed.
    Kind* found = nullptr;
    pump_until([&] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* w = windows; w != nullptr; w = w->next) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, type) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) {
          found = reinterpret_cast<Kind*>(w->data);
        }
      }
      g_list_free(windows);
      return found != nullptr && x_frame_extents(x_window(GTK_WINDOW(found))).size() == 4;
    });
    pump_for(0.3);  // focused and ready for keys
    return found;
  }
  // The return value is the exit status of xdotool; callers expect 0.
  static int keys(std::vector<std::string> argv) {
    argv.insert(argv.begin(), "xdotool");
    return run_tool(argv);
  }
  // Presses `key` until the dialog has answered: on a busy machine the
  // first press may come before the dialog has the keyboard.
  static bool press_until_answered(const char* key, const std::function<bool()>& answered) {
    // The check comes before every press, so no key is sent once the dialog has answered, where it
    // would reach some other window. There are at most four presses, each followed by a bounded
    // wait.
    for (int tries = 0; tries < 4 && !answered(); ++tries) {
      EXPECT_EQ(keys({"key", key}), 0);
      pump_until(answered, 5);
    }
    return answered();
  }

  GtkWindow* parent_ = nullptr;
  TempFolder files_;
};

TEST_F(NativeDialogsTest, FilePickerOffersTheFilterAndAnswersTheChosenPath) {
  const fs::path file = files_ / "old files" / "people \xC3\xBC {input}.fp5";
  fs::create_directories(file.parent_path());
  quillory::testing::write_file(file, "x");
  NativeDialogs dialogs(parent_);
  // An empty outer optional means the callback has not run yet. An empty inner optional means the
  // picker was cancelled.
  std::optional<std::optional<std::string>> answer;
  dialogs.pick_path(false, FileFilter{"Supported files", {"fp5", "FP5"}},
                    [&](std::optional<std::string> path) { answer = std::move(path); });
  auto* chooser = shown_dialog<GtkFileChooserDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Choose a file");
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
  // The parent comes from `parent_`, which pick_path hands to gtk_file_chooser_native_new. The
  // test expects the native chooser to appear here as a GtkFileChooserDialog.
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), parent_);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_OPEN);
  // pick_path adds just one filter, so that filter is the current one.
  GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Supported files");

  // The file is put in the chooser as a user who found it would have it;
  // the keyboard then presses "Open". (Typed names race the chooser's own
  // completion on a busy machine, and a garbled one opens a modal error.)
  gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), file.c_str());
  // The chooser reads the folder before it selects the file.
  EXPECT_TRUE(pump_until([&] {
    gchar* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    const bool there = selected != nullptr && file == selected;
    g_free(selected);
    return there;
  }, 20));
  // "alt+o" is the mnemonic of the "_Open" button that pick_path gives a file picker.
  ASSERT_TRUE(press_until_answered("alt+o", [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, file.string());
}

// Names as old Macs and Windows machines left them: bytes that are not UTF-8.
TEST_F(NativeDialogsTest, PickersListAndAnswerNamesThatAreNotUtf8AsTheirBytes) {
  // The lone high bytes make both the folder name and the file name invalid UTF-8.
  const fs::path folder = files_ / "Sicherung \xE4lt";
  fs::create_directories(folder);
  const fs::path file = folder / "Adressen f\xFCr.fp5";
  quillory::testing::write_file(file, "x");
  quillory::testing::write_file(folder / "notes \xFC.txt", "not offered");
  NativeDialogs dialogs(parent_);

  std::optional<std::optional<std::string>> answer;
  dialogs.pick_path(false, FileFilter{"Supported files", {"fp5", "FP5"}},
                    [&](std::optional<std::string> path) { answer = std::move(path); });
  GtkFileChooser* chooser = shown_file_chooser();
  ASSERT_NE(chooser, nullptr);
  // The filter passes the name by its bytes; GTK's display name alone would
  // be "Adressen f\uFFFDr.fp5 (invalid encoding)".
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  ASSERT_NE(filter, nullptr);
  // The first name carries a listed extension and the second does not. Both carry a byte that is
  // not UTF-8, so the display name GIO returns ends in " (invalid encoding)". The "*.fp5" pattern
  // never matches that suffix, which leaves only has_listed_extension, reading the raw filename,
  // able to pass "Adressen f\xFCr.fp5".
  for (const auto& [name, offered] : {std::pair{"Adressen f\xFCr.fp5", true},
                                      std::pair{"notes \xFC.txt", false}}) {
    const std::string path = (folder / name).string();
    GFile* file_object = g_file_new_for_path(path.c_str());
    GFileInfo* file_info = g_file_query_info(file_object, G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME,
                                             G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    ASSERT_NE(file_info, nullptr);
    const char* shown = g_file_info_get_display_name(file_info);
    EXPECT_TRUE(std::string_view(shown).ends_with(" (invalid encoding)")) << shown;
    // The flags declare that only the filename and the display name are filled in; the uri and the
    // MIME type stay null.
    const GtkFileFilterInfo info{
        static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME),
        path.c_str(), nullptr, shown, nullptr};
    EXPECT_EQ(gtk_file_filter_filter(filter, &info), offered) << shown;
    g_object_unref(file_info);
    g_object_unref(file_object);
  }
  // The listing offers the one file; its row is chosen, then "Open".
  ASSERT_TRUE(select_row(chooser, file));
  ASSERT_TRUE(press_until_answered("alt+o", [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, file.string());

  // The same NativeDialogs is reused, since each call builds its own chooser. A folder pick with
  // no filter answers through "_Select", so the key is "alt+s".
  answer.reset();
  dialogs.pick_path(true, std::nullopt,
                    [&](std::optional<std::string> path) { answer = std::move(path); });
  chooser = shown_file_chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(select_row(chooser, folder));
  ASSERT_TRUE(press_until_answered("alt+s", [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, folder.string());
}

// Escape gives a response other than GTK_RESPONSE_ACCEPT, so on_chooser_response passes an empty
// path.
TEST_F(NativeDialogsTest, CancelledPickerAnswersNothing) {
  NativeDialogs dialogs(parent_);
  std::optional<std::optional<std::string>> answer;
  dialogs.pick_path(false, std::nullopt,
                    [&](std::optional<std::string> path) { answer = std::move(path); });
  ASSERT_NE(shown_dialog<GtkFileChooserDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG), nullptr);
  ASSERT_TRUE(press_until_answered("Escape", [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt);
}

// A filter is passed on purpose: pick_path adds one only when `folder` is false, so the chooser
// below must have none.
TEST_F(NativeDialogsTest, FolderPickerAnswersTheChosenFolder) {
  const fs::path folder = files_ / "exports";
  fs::create_directories(folder);
  NativeDialogs dialogs(parent_);
  std::optional<std::optional<std::string>> answer;
  dialogs.pick_path(true, FileFilter{"ignored", {"x"}},
                    [&](std::optional<std::string> path) { answer = std::move(path); });
  auto* chooser = shown_dialog<GtkFileChooserDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Choose a folder");
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)),
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_EQ(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser)), nullptr);
  // Into the folder, as a user who went there, then "Select".
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
  EXPECT_TRUE(pump_until([&] {
    gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    const bool there = current != nullptr && folder == current;
    g_free(current);
    return there;
  }, 20));
  ASSERT_TRUE(press_until_answered("alt+s", [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, folder.string());
}

// Each case builds a new dialog over the same parent. Escape, like "No", gives a response other
// than GTK_RESPONSE_YES, so the answer is false.
TEST_F(NativeDialogsTest, QuestionShowsThePagesTextAndAnswersTheButton) {
  const struct {
    const char* key;
    bool yes;
  } cases[] = {{"alt+y", true}, {"alt+n", false}, {"Escape", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    NativeDialogs dialogs(parent_);
    // The "%" and the "<b>" tags test that the message passes through "%s" and is shown as plain
    // text, not read as a format string or as markup.
    const std::string question = "Save here anyway? 100% <b>sure</b>\n\nFiles will be written over.";
    std::optional<bool> answer;
    dialogs.ask_yes_no(question, [&](bool yes) { answer = yes; });
    auto* dialog = shown_dialog<GtkMessageDialog>(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(dialog, nullptr);
    // Modality and the parent come from GTK_DIALOG_MODAL and from `parent_`, both given to
    // gtk_message_dialog_new.
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), parent_);
    gchar* text = nullptr;
    gboolean markup = TRUE;
    // `markup` starts as TRUE so that the check below fails unless the property really reads back
    // as false.
    g_object_get(dialog, "text", &text, "use-markup", &markup, nullptr);
    EXPECT_EQ(std::string(text), question);
    EXPECT_FALSE(markup);
    g_free(text);
    ASSERT_TRUE(press_until_answered(c.key, [&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.yes);
  }
}

}  // namespace
}  // namespace quillory::shell::gtk

// The question before writing into a folder that holds files, as the
// window's own dialog shows it over the page, for names that once scrambled
// its sentence or pushed its buttons off the screen: the words after the
// name keep their order, and the dialog with both buttons stays on the
// screen at the usual and the smallest window size. Pictures of each are
// kept under test-artifacts/question/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/testing/temp_folder.h"
#include "shell/gtk/native_dialogs.h"
#include "shell/gtk/testing/page_suite.h"

namespace quillory::shell::gtk {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using quillory::testing::TempFolder;
using quillory::testing::write_file;

const fs::path kShots = fs::path(QUILLORY_TEST_ARTIFACTS) / "question";

constexpr const char* kAfterTheName =
    "). Saving here keeps every file already in it: an export whose name is taken is saved under "
    "a numbered name, like \u201cname (2).csv\u201d. Nothing has been changed. Choose an empty "
    "folder \u2014 a brand-new one is perfect \u2014 or confirm you're happy to save into this "
    "one.\n\nSave here anyway? Nothing already in the folder will be replaced.";

// 85 leading consonants U+1100, which Pango will not break between.
const std::string kOneCluster = [] {
  std::string name;
  for (int i = 0; i < 85; ++i) name += "\u1100";
  return name;
}();

struct NameCase {
  const char* label;  // also the pictures' name
  std::string entry;  // the folder's only entry
  std::string shown;  // the name as the question quotes it, marks included
  // Nowhere to break it, so the dialog puts in breaks of its own.
  bool unbreakable = false;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

// A widget's box on the screen, from the box of its top-level window there.
Rect on_screen(GtkWidget* widget, const Rect& toplevel) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
  GtkAllocation box;
  gtk_widget_get_allocation(widget, &box);
  return {toplevel.x + x, toplevel.y + y, box.width, box.height};
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::string describe(const Rect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

// The window as the window manager drew it, frame included.
Rect framed(unsigned long window) {
  const Rect client = x_client_rect(window);
  const std::vector<long> frame = x_frame_extents(window);
  if (frame.size() != 4) return client;
  return {client.x - static_cast<int>(frame[0]), client.y - static_cast<int>(frame[2]),
          client.width + static_cast<int>(frame[0] + frame[1]),
          client.height + static_cast<int>(frame[2] + frame[3])};
}

Rect joined(const Rect& a, const Rect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// The question dialog on screen, once the window manager has framed it.
GtkMessageDialog* shown_question() {
  GtkWidget* found = shown_framed_toplevel(GTK_TYPE_MESSAGE_DIALOG, 30);
  pump_for(0.5);  // laid out at its final size
  return found != nullptr ? GTK_MESSAGE_DIALOG(found) : nullptr;
}

// The dialog's text label: the one label of its message area that shows.
GtkLabel* question_label(GtkMessageDialog* dialog) {
  GtkLabel* found = nullptr;
  GList* children =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  for (GList* child = children; child != nullptr; child = child->next) {
    if (GTK_IS_LABEL(child->data) && gtk_widget_get_visible(GTK_WIDGET(child->data))) {
      found = GTK_LABEL(child->data);
    }
  }
  g_list_free(children);
  return found;
}

// Bytes of the label's text from `from` on that are drawn right to left:
// every run of the label's lines whose embedding level is odd.
std::vector<std::string> drawn_right_to_left(GtkLabel* label, std::size_t from) {
  PangoLayout* layout = gtk_label_get_layout(label);
  const std::string text = pango_layout_get_text(layout);
  std::vector<std::string> reversed;
  for (GSList* line = pango_layout_get_lines_readonly(layout); line != nullptr; line = line->next) {
    for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run != nullptr;
         run = run->next) {
      const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
      const auto end = static_cast<std::size_t>(item->offset + item->length);
      if (end <= from || item->analysis.level % 2 == 0) continue;
      reversed.push_back(text.substr(static_cast<std::size_t>(item->offset),
                                     static_cast<std::size_t>(item->length)));
    }
  }
  return reversed;
}

class QuestionDialogTest : public PageSuite, public ::testing::WithParamInterface<NameCase> {
 protected:
  void SetUp() override {
    PageSuite::SetUp();
    native_.emplace(window());
    dialogs_->real_question = &*native_;
  }
  void TearDown() override {
    dialogs_->real_question = nullptr;
    PageSuite::TearDown();
  }

  // Checks the question on screen and keeps its picture; then answers it
  // with the pointer on `answer`, as a user would.
  static void check_and_answer(const NameCase& c, const std::string& size, int answer) {
    GtkMessageDialog* dialog = shown_question();
    ASSERT_NE(dialog, nullptr);
    const unsigned long dialog_xid = x_window(GTK_WINDOW(dialog));
    const Rect screen = x_screen_rect();
    const Rect dialog_frame = framed(dialog_xid);
    const Rect dialog_client = x_client_rect(dialog_xid);
    EXPECT_TRUE(inside(dialog_frame, screen))
        << "dialog " << describe(dialog_frame) << " on screen " << describe(screen);
    // Over the window, no larger than it even at its smallest.
    EXPECT_TRUE(inside(dialog_frame, framed(xid())))
        << "dialog " << describe(dialog_frame) << " over window " << describe(framed(xid()));

    // Both buttons whole on the dialog and the screen, their labels with
    // all the room they ask for.
    for (const int response : {GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
      SCOPED_TRACE(response == GTK_RESPONSE_YES ? "Yes" : "No");
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(gtk_widget_get_mapped(button));
      const Rect box = on_screen(button, dialog_client);
      EXPECT_TRUE(inside(box, dialog_client) && inside(box, screen))
          << "button " << describe(box) << " in dialog " << describe(dialog_client);
      GtkWidget* text = gtk_bin_get_child(GTK_BIN(button));
      ASSERT_TRUE(GTK_IS_LABEL(text));
      int minimum = 0, natural = 0;
      gtk_widget_get_preferred_width(text, &minimum, &natural);
      GtkAllocation given;
      gtk_widget_get_allocation(text, &given);
      EXPECT_GE(given.width, natural) << gtk_label_get_text(GTK_LABEL(text));
    }

    // The whole sentence, the name set apart in it, nothing cut short, and
    // nothing after the name drawn right to left.
    GtkLabel* label = question_label(dialog);
    ASSERT_NE(label, nullptr);
    const std::string text = gtk_label_get_text(label);
    const std::string opening = "That folder already has something in it (for example \u201c";
    const std::string closing = std::string("\u201d") + kAfterTheName;
    // The dialog's own breaks are zero-width spaces, only inside a name
    // that has nowhere else to break.
    std::string read = text;
    for (std::size_t at; (at = read.find("\u200B")) != std::string::npos;) read.erase(at, 3);
    EXPECT_EQ(read, opening + c.shown + closing);
    EXPECT_EQ(read != text, c.unbreakable);
    EXPECT_TRUE(text.starts_with(opening) && text.ends_with(closing)) << text;
    EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(label)));
    const std::size_t after = text.find(kAfterTheName);
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(drawn_right_to_left(label, after), std::vector<std::string>{});
    const Rect text_box = on_screen(GTK_WIDGET(label), dialog_client);
    EXPECT_TRUE(inside(text_box, dialog_client)) << describe(text_box);

    // The window and the dialog over it, as the user sees them.
    settle();
    pump_for(0.3);
    const Rect seen = joined(framed(xid()), dialog_frame);
    fs::create_directories(kShots);
    const fs::path picture = kShots / (std::string(c.label) + "-" + size + ".png");
    ASSERT_EQ(run_tool({"import", "-window", "root", "-crop", describe(seen), picture.string()}),
              0);
    GdkPixbuf* pixels = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    ASSERT_NE(pixels, nullptr);
    EXPECT_GT(sampled_colours(pixels), 20u) << "looks blank";
    g_object_unref(pixels);

    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), answer);
    const Rect target = on_screen(button, dialog_client);
    ASSERT_EQ(run_tool({"xdotool", "mousemove", std::to_string(target.x + target.width / 2),
                        std::to_string(target.y + target.height / 2), "sleep", "0.1", "click",
                        "1"}),
              0);
    EXPECT_TRUE(pump_until([&] { return shown_count() == 0; }, 20)) << "still open";
  }

  static int shown_count() {
    int count = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
      if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) ++count;
    }
    g_list_free(windows);
    return count;
  }

  std::optional<NativeDialogs> native_;
};

TEST_P(QuestionDialogTest, KeepsTheSentenceInOrderAndBothButtonsOnTheScreen) {
  const NameCase& c = GetParam();
  TempFolder files;
  const fs::path input = write_people(files);
  const fs::path folder = files / "out";
  fs::create_directories(folder);
  write_file(folder / c.entry, "mine");
  ASSERT_NO_FATAL_FAILURE(preview(input));

  // "No" at the usual size leaves the preview as it was; "Yes" at the
  // smallest saves beside the file that was there.
  const struct {
    int width, height, answer;
    const char* phase;
  } steps[] = {{960, 760, GTK_RESPONSE_NO, "preview"}, {720, 560, GTK_RESPONSE_YES, "done"}};
  for (const auto& step : steps) {
    const std::string size = std::to_string(step.width) + "x" + std::to_string(step.height);
    SCOPED_TRACE(size);
    resize_to(step.width, step.height);
    export_into(folder);
    ASSERT_NO_FATAL_FAILURE(check_and_answer(c, size, step.answer));
    ASSERT_EQ(wait_phase(step.phase), step.phase);
  }
  EXPECT_EQ(quillory::testing::read_file(folder / c.entry), "mine");
  EXPECT_TRUE(fs::exists(folder / "people.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuestionDialogTest,
    ::testing::Values(
        NameCase{"direction-override", "x\u202Eabc.txt", "\u2068x\u202Eabc.txt\u2069"},
        NameCase{"stray-closing-mark", "\u05E9\u2069\u202E.txt", "\u2068\u05E9\u202E.txt\u2069"},
        NameCase{"longest-name", std::string(251, 'W') + ".txt",
                 "\u2068" + std::string(251, 'W') + ".txt\u2069"},
        NameCase{"line-break", "a\n\u202Eb.txt", "\u2068a\u240A\u202Eb.txt\u2069"},
        // One grapheme cluster of 255 bytes: Hangul leading consonants join.
        NameCase{"one-cluster", kOneCluster, "\u2068" + kOneCluster + "\u2069", true}),
    [](const ::testing::TestParamInfo<NameCase>& param) {
      std::string name = param.param.label;
      std::erase(name, '-');
      return name;
    });

}  // namespace
}  // namespace quillory::shell::gtk

#include "shell/gtk/native_dialogs.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace quillory::shell::gtk {
namespace {

using PathDone = std::function<void(std::optional<std::string>)>;
using AnswerDone = std::function<void(bool)>;

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<PathDone> done(static_cast<PathDone*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (chosen != nullptr) path = chosen;  // native: the bytes on disk
    g_free(chosen);
  }
  g_object_unref(dialog);
  (*done)(std::move(path));
}

// GTK matches patterns against the display name, where a name that is not
// UTF-8 has been altered; this rule reads the name's own bytes.
struct ExtensionRule {
  std::vector<std::string> extensions;
};

gboolean has_listed_extension(const GtkFileFilterInfo* info, gpointer data) {
  if (info->filename == nullptr) return FALSE;
  const std::string_view path = info->filename;
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  for (const std::string& extension : static_cast<const ExtensionRule*>(data)->extensions) {
    if (name_has_extension(name, extension)) return TRUE;
  }
  return FALSE;
}

// The widest line of the question, in average characters: the text wraps
// there, inside a word when a word alone is wider, so that no name can make
// the dialog wider than its screen or push its buttons out of sight. A name
// broken that way gets no hyphen, which it might have had itself.
constexpr int kQuestionLineChars = 60;

constexpr std::string_view kZeroWidthSpace = "\u200B";

// The line width, in Pango units, that GTK gives a label of at most `chars`
// characters.
int line_width(GtkLabel* label, int chars) {
  PangoContext* context = gtk_widget_get_pango_context(GTK_WIDGET(label));
  PangoFontMetrics* metrics = pango_context_get_metrics(
      context, pango_context_get_font_description(context), pango_context_get_language(context));
  const int char_width = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                                  pango_font_metrics_get_approximate_digit_width(metrics));
  pango_font_metrics_unref(metrics);
  return char_width * chars;
}

int text_width(PangoLayout* scratch, std::string_view text) {
  pango_layout_set_text(scratch, text.data(), static_cast<int>(text.size()));
  int width = 0;
  pango_layout_get_size(scratch, &width, nullptr);
  return width;
}

// Pango breaks a line only between grapheme clusters, and one cluster can
// be a whole name wider than a line (Hangul leading consonants all join
// into one). Such a cluster gets a zero-width space wherever a line of it
// is full; any other text comes back as it was.
std::string break_overwide_clusters(GtkLabel* label, const std::string& text, int width) {
  PangoLayout* scratch = gtk_widget_create_pango_layout(GTK_WIDGET(label), nullptr);
  // Where the clusters begin and end: the cursor positions. Only a text
  // wider than a line can hold a cluster that is.
  std::vector<std::size_t> bounds;
  if (text_width(scratch, text) > width) {
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(scratch, &count);
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i, at = g_utf8_next_char(at)) {
      if (attrs[i].is_cursor_position) {
        bounds.push_back(static_cast<std::size_t>(at - text.c_str()));
      }
    }
  }
  const std::string_view all(text);
  std::string result;
  std::size_t copied = 0;
  for (std::size_t b = 1; b < bounds.size(); ++b) {
    const std::size_t start = bounds[b - 1], end = bounds[b];
    // A single character has nowhere to break.
    if (g_utf8_next_char(text.c_str() + start) == text.c_str() + end ||
        text_width(scratch, all.substr(start, end - start)) <= width) {
      continue;
    }
    // Each line of the cluster as full as it goes, and at least one
    // character long.
    std::size_t line = start;
    for (const char* c = text.c_str() + start; c < text.c_str() + end; c = g_utf8_next_char(c)) {
      const auto here = static_cast<std::size_t>(c - text.c_str());
      const auto next = static_cast<std::size_t>(g_utf8_next_char(c) - text.c_str());
      if (here > line && text_width(scratch, all.substr(line, next - line)) > width) {
        result.append(text, copied, here - copied);
        result += kZeroWidthSpace;
        copied = line = here;
      }
    }
  }
  g_object_unref(scratch);
  if (copied == 0) return text;
  result.append(text, copied);
  return result;
}

void wrap_question_text(GtkMessageDialog* dialog) {
  GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* child = children; child != nullptr; child = child->next) {
    if (!GTK_IS_LABEL(child->data)) continue;
    GtkLabel* label = GTK_LABEL(child->data);
    const std::string text = gtk_label_get_text(label);
    const std::string broken =
        break_overwide_clusters(label, text, line_width(label, kQuestionLineChars));
    if (broken != text) gtk_label_set_text(label, broken.c_str());
    gtk_label_set_line_wrap(label, TRUE);
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(label, kQuestionLineChars);
    PangoAttrList* given = gtk_label_get_attributes(label);
    PangoAttrList* attributes =
        given != nullptr ? pango_attr_list_copy(given) : pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    gtk_label_set_attributes(label, attributes);
    pango_attr_list_unref(attributes);
  }
  g_list_free(children);
}

void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<AnswerDone> done(static_cast<AnswerDone*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)(response == GTK_RESPONSE_YES);
}

}  // namespace

std::string extension_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

bool name_has_extension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && name.ends_with(extension) &&
         name[name.size() - extension.size() - 1] == '.';
}

void NativeDialogs::pick_path(bool folder, const std::optional<FileFilter>& filter,
                              std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      folder ? "Choose a folder" : "Choose a file", parent_,
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      folder ? "_Select" : "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  if (filter && !folder) {
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter->name.c_str());
    for (const std::string& extension : filter->extensions) {
      gtk_file_filter_add_pattern(file_filter, extension_pattern(extension).c_str());
    }
    gtk_file_filter_add_custom(
        file_filter, GTK_FILE_FILTER_FILENAME, has_listed_extension,
        new ExtensionRule{filter->extensions},
        [](gpointer data) { delete static_cast<ExtensionRule*>(data); });
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), file_filter);  // takes it
  }
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response),
                   new PathDone(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void NativeDialogs::ask_yes_no(const std::string& message, std::function<void(bool)> done) {
  // The page's text is the dialog's text, never its format string.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent_));
  wrap_question_text(GTK_MESSAGE_DIALOG(dialog));
  g_signal_connect(dialog, "response", G_CALLBACK(on_question_response),
                   new AnswerDone(std::move(done)));
  gtk_widget_show(dialog);
}

}  // namespace quillory::shell::gtk

/*
 * Takes its own references on a page call's reply handle and JavaScript context, answers the call
 * once with a string or an error message, then drops both references. Each answer ends in release,
 * which nulls the fields, so a second answer, or one on a moved-from object, returns at once; the
 * destructor releases whatever is still held.
 */
#include "shell/gtk/script_reply.h"

#include <utility>

#include "run/path_text.h"

namespace quillory::shell::gtk {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(static_cast<JSCContext*>(g_object_ref(context))) {}

// The moved-from object is left holding nulls, so its destructor and any answer on it do nothing.
ScriptReply::ScriptReply(ScriptReply&& other) noexcept
    : reply_(std::exchange(other.reply_, nullptr)), context_(std::exchange(other.context_, nullptr)) {}

ScriptReply::~ScriptReply() { release(); }

void ScriptReply::succeed(const std::string& json_text) {
  if (reply_ == nullptr) return;
  // The text goes in with its size, so the string is built from exactly these bytes.
  GBytes* bytes = g_bytes_new(json_text.data(), json_text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  g_bytes_unref(bytes);
  release();
}

void ScriptReply::fail(const std::string& failure) {
  if (reply_ == nullptr) return;
  // WebKit reads the text as UTF-8; a stray byte would lose the whole text.
  webkit_script_message_reply_return_error_message(reply_, lossy_utf8(failure).c_str());
  release();
}

void ScriptReply::release() {
  // Each field is cleared as it is unreferenced, so a later call from the destructor releases
  // nothing twice.
  if (reply_ != nullptr) webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
  if (context_ != nullptr) g_object_unref(std::exchange(context_, nullptr));
}

}  // namespace quillory::shell::gtk

/*
 * Connects the web view's script messages to the program's commands and dialogs.
 * install_command_channel hooks a signal on the view's user content manager, carrying a heap
 * Channel with a weak reference to the view and the services. on_message checks that the view
 * shows the page's own origin, reads cmd and args, and sends the dialog calls to Dialogs and every
 * other name to dispatch_command. Replies are shared through a pointer whose deleter runs on the
 * main loop, so worker threads can hold them while only the main loop touches them;
 * remove_command_channel undoes the install through the handler id stored on the view.
 */
#include "shell/gtk/command_channel.h"

#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/dialog_calls.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/script_reply.h"

namespace quillory::shell::gtk {
namespace {

// Key under which the signal handler id is stored on the view, for remove_command_channel.
constexpr const char* kHandlerKey = "quillory-channel-handler";

struct Channel {
  // Weak, so the channel does not keep the view alive; it reads null once the view is gone.
  GWeakRef view;
  ChannelServices* services;
};

// Copies travel to worker threads; the reply itself is only ever touched,
// and freed, on the main loop.
using SharedReply = std::shared_ptr<ScriptReply>;

// The deleter posts the delete to the main loop, so the last copy may be dropped on any thread.
SharedReply share(ScriptReply reply) {
  return SharedReply(new ScriptReply(std::move(reply)),
                     [](ScriptReply* r) { run_on_main_loop([r] { delete r; }); });
}

// Gives nothing when the property is missing or not a string; the JS value is released either way.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    gchar* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  g_object_unref(value);
  return text;
}

// Arguments that JSON cannot carry (undefined, a cycle) read as null.
std::string json_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  gchar* raw = jsc_value_to_json(value, 0);
  // A failed conversion leaves an exception on the context; it is cleared and the argument reads
  // as null.
  if (raw == nullptr) jsc_context_clear_exception(jsc_value_get_context(object));
  std::string text = raw != nullptr ? raw : "null";
  g_free(raw);
  g_object_unref(value);
  return text;
}

void open_dialog(Dialogs& dialogs, const std::string& args, ScriptReply reply) {
  const auto request = decode_open_dialog_args(args);
  // A bad argument is answered at once, without opening a dialog.
  if (!request) return reply.fail(request.error());
  dialogs.pick_path(request->folder, request->filter,
                    [reply = share(std::move(reply))](std::optional<std::string> path) {
                      reply->succeed(picked_path_json(path));
                    });
}

void ask_dialog(Dialogs& dialogs, const std::string& args, ScriptReply reply) {
  const auto message = decode_ask_dialog_args(args);
  if (!message) return reply.fail(message.error());
  dialogs.ask_yes_no(*message, [reply = share(std::move(reply))](bool yes) {
    reply->succeed(yes ? "true" : "false");
  });
}

void start_command(ChannelServices& services, const std::string& name, std::string args,
                   ScriptReply reply) {
  // Shared before dispatch so that both the worker's callback and the not-found branch can reach
  // the reply.
  const SharedReply shared = share(std::move(reply));
  const bool started = dispatch_command(
      name, std::move(args), services.shell, services.tasks, [shared](CommandReply answer) {
        // dispatch_command answers on a worker thread; the answer moves to the main loop before
        // the page is touched.
        run_on_main_loop([shared, answer = std::move(answer)] {
          if (answer.ok) {
            shared->succeed(answer.text);
          } else {
            shared->fail(answer.text);
          }
        });
      });
  // dispatch_command started nothing for an unknown name, so the failure is sent from here.
  if (!started) shared->fail(command_not_found_text(name));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                    WebKitScriptMessageReply* raw_reply, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  ScriptReply reply(raw_reply, jsc_value_get_context(message));
  // g_weak_ref_get adds a reference, which is dropped at once since only the URI is needed.
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&channel->view));
  // Checked on every message, so once the view shows another origin its calls are refused.
  const bool from_page = view != nullptr && is_page_uri(webkit_web_view_get_uri(view));
  if (view != nullptr) g_object_unref(view);
  if (!from_page) {
    reply.fail(kForeignPageText);
    return TRUE;
  }
  const std::optional<std::string> name =
      jsc_value_is_object(message) ? string_property(message, "cmd") : std::nullopt;
  if (!name) {
    reply.fail(kMalformedCallText);
    return TRUE;
  }
  std::string args = json_property(message, "args");
  ChannelServices& services = *channel->services;
  if (*name == kOpenDialogCall) {
    open_dialog(services.dialogs, args, std::move(reply));
  } else if (*name == kAskDialogCall) {
    ask_dialog(services.dialogs, args, std::move(reply));
  } else {
    start_command(services, *name, std::move(args), std::move(reply));
  }
  // TRUE tells WebKit this handler answers the message, including the calls answered later.
  return TRUE;
}

}  // namespace

void install_command_channel(WebKitWebView* view, ChannelServices& services) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // The Channel belongs to the signal connection: its destroy notify clears the weak reference and
  // frees it when the handler is disconnected.
  auto* channel = new Channel{{}, &services};
  g_weak_ref_init(&channel->view, view);
  const gulong handler = g_signal_connect_data(
      manager, (std::string("script-message-with-reply-received::") + kChannelName).c_str(),
      G_CALLBACK(on_message), channel,
      [](gpointer data, GClosure*) {
        auto* owned = static_cast<Channel*>(data);
        g_weak_ref_clear(&owned->view);
        delete owned;
      },
      GConnectFlags{});
  // Registered after the handler is connected, so no message can arrive before there is something
  // to receive it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannelName,
                                                                          nullptr);
  // The handler id is kept as a pointer-sized value; GLib never returns 0 for a connection, so 0
  // means none.
  g_object_set_data(G_OBJECT(view), kHandlerKey, GSIZE_TO_POINTER(handler));
}

void remove_command_channel(WebKitWebView* view) {
  // Stealing the data also removes it, so a second call finds 0 and does nothing.
  const auto handler = static_cast<gulong>(
      GPOINTER_TO_SIZE(g_object_steal_data(G_OBJECT(view), kHandlerKey)));
  if (handler == 0) return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_unregister_script_message_handler(manager, kChannelName);
  // Disconnecting runs the destroy notify, which frees the Channel.
  g_signal_handler_disconnect(manager, handler);
}

}  // namespace quillory::shell::gtk

/*
 * Builds the application's top-level window around a web view. The view has its own ephemeral
 * context serving the page scheme, is kept to the page's origin, and carries the command channel
 * and the drop relay. MainWindow owns itself: open allocates it, the window's destroy signal
 * deletes it, and its destructor removes the command channel from the view. Dialogs come from the
 * services when given, otherwise from a NativeDialogs made for this window.
 */
#include "shell/gtk/main_window.h"

#include "shell/gtk/drop_relay.h"
#include "shell/gtk/native_dialogs.h"
#include "shell/gtk/page_origin.h"
#include "shell/gtk/page_scheme.h"

namespace quillory::shell::gtk {
namespace {

// The view stays on the page's origin: navigation anywhere else and every
// new window are refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Popups are refused outright; navigations go on below, and any other decision type gets
  // WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // Returning FALSE lets WebKit handle a navigation to the page's own origin as usual.
  if (is_page_uri(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

WebKitWebView* make_view(const AppContext& context) {
  // An ephemeral context keeps website data in memory only, so the data folder gains nothing from
  // the page.
  WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
  register_page_scheme(web_context, context);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "settings", settings, "user-content-manager",
                                            content, nullptr));
  // The view now holds these objects, so the references taken here are dropped.
  g_object_unref(content);
  g_object_unref(settings);
  g_object_unref(web_context);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // window.open asks for a view to show the new page in; there is none.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  return view;
}

GdkPixbuf* icon_pixbuf(const AppContext& context) {
  // g_bytes_new_static does not copy, so context.icon_rgba must stay alive for as long as the
  // pixbuf uses it.
  GBytes* pixels = g_bytes_new_static(context.icon_rgba.data(), context.icon_rgba.size());
  // Rows are kIconEdge pixels at 4 bytes each (RGBA), so an edge of 32 gives a row stride of 128
  // and 4096 bytes in all.
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, kIconEdge,
                                              kIconEdge, kIconEdge * 4);
  g_bytes_unref(pixels);
  return icon;
}

}  // namespace

MainWindow::MainWindow(const AppContext& context, const WindowServices& services)
    : window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(make_view(context)),
      native_dialogs_(services.dialogs == nullptr ? std::make_unique<NativeDialogs>(window_)
                                                  : nullptr),
      channel_{services.shell, services.tasks,
               services.dialogs != nullptr ? *services.dialogs : *native_dialogs_} {
  const WindowSettings& settings = context.window;
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_role(window_, settings.label.c_str());
  gtk_window_set_default_size(window_, settings.width, settings.height);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  GdkGeometry minimum{};
  minimum.min_width = settings.min_width;
  minimum.min_height = settings.min_height;
  // Only a minimum size is hinted; the window has no maximum.
  gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  GdkPixbuf* icon = icon_pixbuf(context);
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);

  install_command_channel(view_, channel_);
  relay_file_drops(view_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The object's life ends with the window, so nothing else may delete it.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     delete static_cast<MainWindow*>(self);
                   }),
                   this);
  // The page is loaded only after the channel and the relay are attached, so they are in place
  // before it runs.
  webkit_web_view_load_uri(view_, context.start_uri.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

MainWindow::~MainWindow() { remove_command_channel(view_); }

// The returned reference is valid only until the window is destroyed.
MainWindow& MainWindow::open(const AppContext& context, const WindowServices& services) {
  return *new MainWindow(context, services);
}

}  // namespace quillory::shell::gtk

/*
 * Answers requests on the page scheme from the embedded files. lookup turns a request into a
 * status, content type and body, decompressing the file's Brotli data. serve wraps that body in a
 * memory stream and sends it with the type and the content security policy as headers.
 * register_page_scheme installs serve with the AppContext as its user data and marks the scheme
 * secure, so the context is read on every request.
 */
#include "shell/gtk/page_scheme.h"

#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "shell/gtk/brotli_bytes.h"
#include "shell/gtk/page_origin.h"

namespace quillory::shell::gtk {
namespace {

// Everything one response needs; reason always points at a string literal, so only content_type
// and body hold their own text.
struct Served {
  unsigned status;
  const char* reason;
  std::string content_type;
  std::string body;
};

Served lookup(const AppContext& context, WebKitURISchemeRequest* request) {
  const Served missing{404, "Not Found", "text/plain; charset=utf-8", "Not found\n"};
  // Addresses outside the origin get the same 404 as unknown paths, so the two cases look alike to
  // the page.
  if (!is_page_uri(webkit_uri_scheme_request_get_uri(request))) return missing;
  const web::EmbeddedFile* file =
      find_page_file(context.page_files, webkit_uri_scheme_request_get_path(request));
  if (file == nullptr) return missing;
  std::optional<std::string> body = brotli_decompress(file->brotli);
  // Data that fails to decompress answers 500 with a short text rather than an empty 200.
  if (!body) return {500, "Internal Server Error", "text/plain; charset=utf-8", "Damaged file\n"};
  return {200, "OK", std::string(file->content_type), std::move(*body)};
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const AppContext*>(data);
  Served served = lookup(context, request);

  // The body moves to the heap and the GBytes frees it through the lambda, so it lives as long as
  // the stream reading it.
  auto* body = new std::string(std::move(served.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, served.status, served.reason);
  // With headers of its own the response needs its type in them too, or a
  // style sheet is refused under strict MIME checking.
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", served.content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(context.content_security_policy).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* web_context, const AppContext& context) {
  webkit_web_context_register_uri_scheme(web_context, kPageScheme, serve,
                                         const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
}

}  // namespace quillory::shell::gtk

// The local origin: every request is answered from the page files, never from disk.
#include <exception>

#include "toolkit/gtk/state.h"
#include "toolkit/navigation.h"
#include "toolkit/page_paths.h"

namespace toolkit::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request, const std::string& path) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s not found", path.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_with(WebKitURISchemeRequest* request, ServedFile found,
                 const std::optional<std::string>& csp) {
  const std::string& type = found.content_type;
  auto size = static_cast<gint64>(found.bytes.size());
  auto* owned = new std::vector<std::uint8_t>(std::move(found.bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  if (csp && type == "text/html") {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, const App::State& state) {
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = percent_decode(raw_path ? raw_path : "");
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the toolkit's own origin serves page files, in every kind of build.
  if (!state.config.page_files || !uri || !LocalOrigins().contains(uri))
    return finish_not_found(request, path);
  auto found = resolve_page_file(*state.config.page_files, path);
  if (!found) return finish_not_found(request, path);
  finish_with(request, std::move(*found), state.config.csp);
}

}  // namespace

void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
  try {
    serve(request, *static_cast<const App::State*>(data));
  } catch (const std::exception& error) {
    die(error.what());
  }
}

}  // namespace toolkit::gtk

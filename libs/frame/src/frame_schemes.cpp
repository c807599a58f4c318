// The schemes the view asks: app:// (the embedded assets), ipc:// (command calls, handed to the frame's
// commands, then to the program's dispatcher) and each scheme the program added.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "call_request.h"
#include "frame_impl.h"
#include "origin.h"
#include "responses.h"
#include "scheme_io.h"
#include "text.h"

namespace vtn::frame {
namespace {

// Matches names without regard to ASCII case and gives the first hit. The result points into the
// headers passed in, so they must outlive it.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (g_ascii_strcasecmp(key.c_str(), std::string(name).c_str()) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace

void Frame::Impl::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  // The binding is held by unique_ptr in bindings, so its address stays valid however that vector
  // grew.
  const auto* binding = static_cast<const SchemeBinding*>(data);
  binding->impl->serve(request, *binding);
}

// The bindings for app and ipc carry an empty handler, so these two must be picked out before
// serve_custom, which calls the handler.
void Frame::Impl::serve(WebKitURISchemeRequest* request, const SchemeBinding& binding) {
  if (binding.scheme == "app") {
    serve_asset(request);
  } else if (binding.scheme == "ipc") {
    serve_call(request);
  } else {
    serve_custom(request, binding);
  }
}

// A foreign origin, a path that is turned down and a loader that throws all leave the asset empty,
// and asset_response then answers for the missing asset.
void Frame::Impl::serve_asset(WebKitURISchemeRequest* request) {
  PendingRequest pending(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<Asset> asset;
  if (const auto origin = origin_of(uri ? uri : ""); origin && *origin == kAppOrigin) {
    if (const auto path = asset_path(uri_path(uri), config.window.start_page)) {
      try {
        asset = config.assets(*path);
      } catch (...) {
        std::fprintf(stderr, "[frame] asset %s: %s\n", path->c_str(), describe(std::current_exception()).c_str());
      }
    }
  }
  if (asset && (asset->reader || !asset->program_bytes.empty())) {
    // A reader wins over program bytes when both are set. The stream is made before the asset is
    // moved into asset_response below.
    OpenedFile body = asset->reader ? reader_stream(std::move(asset->reader), asset->reader_size)
                                    : program_bytes_stream(asset->program_bytes);
    // The body comes from the stream, so the response built next serves only for its status, type
    // and headers.
    asset->bytes.clear();
    HttpResponse head = asset_response(std::move(asset), config.content_security_policy);
    pending.finish_stream(head.status, head.content_type, head.headers, body);
    return;
  }
  pending.finish(asset_response(std::move(asset), config.content_security_policy));
}

void Frame::Impl::serve_call(WebKitURISchemeRequest* request) {
  // Shared, because the answer may come long after this method has returned: the responder below
  // keeps the request pending.
  auto pending = std::make_shared<PendingRequest>(request);
  const Headers headers = request_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view method_text = method ? method : "GET";
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;

  // The call must come from the frame's own view; with no view left this is false and the page
  // address is empty.
  const Caller caller{webkit_uri_scheme_request_get_web_view(request) == view && view != nullptr, page ? page : "",
                      find_header(headers, "Origin")};
  // Done before the body is read or any command looked up, so a refused caller gets its 403
  // without either.
  if (auto allowed = check_caller(caller); !allowed) {
    Reply refused = Reply::rejection(allowed.error());
    refused.status = 403;
    pending->finish(call_response(std::move(refused)));
    return;
  }
  // After the caller check, so a preflight from a refused caller gets the 403 too.
  if (method_text == "OPTIONS") {
    pending->finish(preflight_response());
    return;
  }
  auto body = read_request_body(request, config.max_call_body_bytes);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  CallRequest call_request{method_text, uri ? uri : "", find_header(headers, "Content-Type"), {}, {}};
  if (body) {
    call_request.body = std::move(*body);
  } else {
    // A failed body read is not answered here: the error goes to parse_call with the rest of the
    // request, so one place decides the reply.
    call_request.body_error = std::move(body.error());
  }
  auto call = parse_call(std::move(call_request), config.check_json_bodies);
  if (!call) {
    pending->finish(call_response(std::move(call.error())));
    return;
  }

  // Captures the main thread object and the request, not this frame, so a command may answer from
  // a worker thread or after the frame is gone. The reply is finished on the window thread.
  Responder responder(call->name, [main = main, pending](Reply reply) {
    main->run_or_post([pending, reply = std::move(reply)]() mutable { pending->finish(call_response(std::move(reply))); });
  });
  dispatch(*call, responder);
}

void Frame::Impl::dispatch(CommandCall& call, Responder& responder) {
  try {
    if (const auto it = frame_commands.find(call.name); it != frame_commands.end()) {
      it->second(call, std::move(responder));
      return;
    }
    // A handler that returns true has taken the call, even if it answers later. On false the call
    // is rejected only if still unanswered: an unknown name foo gives "Command foo not found".
    const bool known = command_handler && command_handler(call, responder);
    if (!known && responder.pending()) responder.reject(cat("Command ", call.name, " not found"));
  } catch (...) {
    responder.reject(cat("command `", call.name, "` failed: ", describe(std::current_exception())));
  }
}

void Frame::Impl::serve_custom(WebKitURISchemeRequest* request, const SchemeBinding& binding) {
  auto pending = std::make_shared<PendingRequest>(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SchemeRequest scheme_request{uri ? uri : "", uri_path(uri ? uri : ""), method ? method : "GET",
                               request_headers(request)};

  // Requests from our pages and their workers only; a request may come without a view (a worker's).
  WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
  const auto origin = scheme_request.header("Origin");
  // A request without a view passes this test when its Origin is missing or the app's own; one
  // from another view is refused whatever its Origin says.
  if ((from && from != view) || (origin && *origin != kAppOrigin)) {
    pending->finish({403, "text/plain; charset=utf-8", scheme_headers({}), {}});
    return;
  }

  SchemeResponder responder([main = main, pending](SchemeResponse response) {
    // Taken out of the response first, since each of the three answers below needs the headers.
    Headers headers = scheme_headers(std::move(response.headers));
    if (auto* path = std::get_if<std::filesystem::path>(&response.body)) {
      // Opened on the answering thread; WebKit then reads it without holding the window thread.
      auto file = open_file_stream(*path);
      if (!file) {
        // The handler's own status is dropped when its file cannot be opened, but its headers are
        // kept on the 404.
        main->run_or_post([pending, headers = std::move(headers)]() mutable {
          pending->finish({404, "text/plain; charset=utf-8", std::move(headers), {}});
        });
        return;
      }
      // Status, type and headers travel with the opened file, because the response itself ends
      // with this call while the posted work runs later.
      main->run_or_post([pending, file = *file, status = response.status, type = std::move(response.content_type),
                         headers = std::move(headers)] { pending->finish_stream(status, type, headers, file); });
      return;
    }
    main->run_or_post([pending, response = std::move(response), headers = std::move(headers)]() mutable {
      // Whatever is not a path has to be bytes here, as std::get throws for any other alternative.
      auto& bytes = std::get<std::vector<std::uint8_t>>(response.body);
      pending->finish({response.status, std::move(response.content_type), std::move(headers), std::move(bytes)});
    });
  });
  try {
    binding.handler(scheme_request, std::move(responder));
  } catch (...) {
    std::fprintf(stderr, "[frame] scheme %s: %s\n", binding.scheme.c_str(), describe(std::current_exception()).c_str());
  }
}

}  // namespace vtn::frame

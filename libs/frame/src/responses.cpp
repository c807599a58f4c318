/*
 * Builds the status, headers and body of answers as plain values, with no I/O and no state. An
 * asset request goes through asset_path and then, with the asset looked up, asset_response;
 * command calls use preflight_response and call_response. scheme_headers and reason_phrase serve
 * answers whose content was chosen elsewhere.
 */
#include "responses.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "call_request.h"
#include "core-text/ascii.h"

namespace vtn::frame {
namespace {

std::vector<std::uint8_t> to_bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

std::string json_string(std::string_view text) {
  // The replace handler matters: by default dump throws on invalid UTF-8. Valid non-ASCII text
  // stays as it is, not escaped.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> asset_path(std::string_view request_path, std::string_view start_page) {
  std::string path = percent_decode_bytes(request_path);
  // Tested after decoding, so "%00" is caught as well.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  if (path.empty() || path == "/") path = "/" + std::string(start_page);
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  return path;
}

HttpResponse asset_response(std::optional<Asset> asset, std::string_view content_security_policy) {
  HttpResponse r;
  // Added before the asset is looked at, so the 404 carries the policy too. An empty policy sends
  // no header.
  if (!content_security_policy.empty()) {
    r.headers.emplace_back("Content-Security-Policy", std::string(content_security_policy));
  }
  if (!asset) {
    r.status = 404;
    r.content_type = "text/plain; charset=utf-8";
    r.body = to_bytes("not found");
    return r;
  }
  r.content_type = asset->mime_type.empty() ? "application/octet-stream" : std::move(asset->mime_type);
  r.body = std::move(asset->bytes);
  return r;
}

HttpResponse call_response(Reply reply) {
  HttpResponse r;
  r.status = reply.status;
  r.content_type = std::move(reply.content_type);
  r.body = std::move(reply.body);
  r.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// Content-Type has to be listed because a value such as application/json is outside what CORS
// permits without asking. Max-Age lets the browser reuse this answer for 600 seconds.
HttpResponse preflight_response() {
  HttpResponse r;
  r.status = 204;
  r.headers = {
      {"Access-Control-Allow-Origin", std::string(kAppOrigin)},
      {"Access-Control-Allow-Methods", "POST"},
      {"Access-Control-Allow-Headers", "Content-Type"},
      {"Access-Control-Max-Age", "600"},
  };
  return r;
}

Headers scheme_headers(Headers headers) {
  const bool has_cors = std::ranges::any_of(headers, [](const auto& header) {
    return equals_ignore_ascii_case(header.first, "access-control-allow-origin");
  });
  // Added only when missing, since browsers reject an answer that carries this header twice.
  if (!has_cors) headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
  return headers;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    // Other codes get a rough phrase: 201 reads "OK", 416 reads "Error".
    default: return status < 400 ? "OK" : "Error";
  }
}

}  // namespace vtn::frame

// The HTTP answers the frame's own schemes give. Pure: no WebKit here, the glue sends what these build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/command.h"
#include "frame/config.h"
#include "frame/scheme.h"

namespace vtn::frame {

struct HttpResponse {
  int status = 200;
  std::string content_type;
  Headers headers;
  std::vector<std::uint8_t> body;
};

// The text as one JSON string; bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

// The asset path an app:// request asks for: "/" and "" mean the start page; percent escapes are decoded.
// std::nullopt for a path no asset can have (a NUL byte).
std::optional<std::string> asset_path(std::string_view request_path, std::string_view start_page);

// 200 with the asset and the policy header, or 404. Every app:// answer carries the policy: workers take
// theirs from their own script's response.
HttpResponse asset_response(std::optional<Asset> asset, std::string_view content_security_policy);

// A command call's answer, readable by pages of our origin only.
HttpResponse call_response(Reply reply);

// The answer to a CORS preflight (OPTIONS) for a command call from our origin.
HttpResponse preflight_response();

// A custom scheme's headers as sent: readable by our pages (their fetches are cross-origin) unless the
// handler chose its own Access-Control-Allow-Origin.
Headers scheme_headers(Headers headers);

std::string_view reason_phrase(int status);

}  // namespace vtn::frame

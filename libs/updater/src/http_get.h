// One GET on libcurl for the updater: the address rule, TLS verification, a size cap on Content-Length
// and on the streamed body, one deadline for the whole exchange, redirects limited and held to the rule.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "core-crypto/bytes.h"
#include "updater/error.h"

namespace vtn::updater::detail {

// https only; http too when `allow_loopback_http` and the host is 127.0.0.1, [::1] or localhost.
// Errors: InsecureAddress, or InvalidSetting for text that is not an absolute URL.
std::expected<void, UpdateError> check_address(std::string_view url, bool allow_loopback_http);

struct GetRequest {
  std::string_view url;
  std::string_view what;  // "the update manifest", "the update": names it in error texts
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds deadline{0};
  bool allow_loopback_http = false;
  // (received so far, Content-Length when known), after each piece of the body.
  std::function<void(std::uint64_t, std::optional<std::uint64_t>)> on_progress;
};

std::expected<Bytes, UpdateError> http_get(const GetRequest& request);

}  // namespace vtn::updater::detail

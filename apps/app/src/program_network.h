// The program's network: its build settings and core-fetch's fetchers. Only the program entry
// includes this, so app-core itself never links a fetcher and tests bring their own (loopback).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app-config/settings.h"
#include "core-fetch/fetch.h"
#include "core-fetch/search.h"
#include "network_commands.h"

namespace vtn {

#ifdef VTN_FETCH_TESTING
// Only in app-loopback, the program built with core-fetch's testing build for the end-to-end tests:
// *.test names connect to 127.0.0.1 on the ports in VTN_TEST_HTTP_PORT and VTN_TEST_HTTPS_PORT.
inline TestNetwork loopback_from_environment() {
  const auto port = [](const char* name) -> std::uint16_t {
    const char* text = std::getenv(name);
    std::uint16_t value = 0;
    if (text != nullptr) std::from_chars(text, text + std::string_view(text).size(), value);
    return value;
  };
  TestNetwork net;
  net.http_port = port("VTN_TEST_HTTP_PORT");
  net.https_port = port("VTN_TEST_HTTPS_PORT");
  return net;
}
#endif

inline std::shared_ptr<const Network> program_network() {
  auto net = std::make_shared<Network>();
  net->asset_token = std::string(APP_ASSET_TOKEN);
  net->guide_video_url = std::string(GUIDE_VIDEO_URL);
  net->guide_video_sha256 = std::string(GUIDE_VIDEO_SHA256);
  net->font_store_prefix = std::string(FONT_STORE_PREFIX);
  net->search_endpoint = std::string(SEARCH_ENDPOINT);
#ifdef VTN_FETCH_TESTING
  // The window journeys serve their own guide video, so its address and digest come from them.
  if (const char* url = std::getenv("VTN_TEST_GUIDE_VIDEO_URL")) net->guide_video_url = url;
  if (const char* digest = std::getenv("VTN_TEST_GUIDE_VIDEO_SHA256")) net->guide_video_sha256 = digest;
  const TestNetwork loop = loopback_from_environment();
  net->fetch_public_url = [loop](std::string_view url) { return vtn::fetch_public_url(url, loop); };
  net->fetch_app_asset = [loop](std::string_view url, std::string_view token, std::string_view token_origin) {
    return vtn::fetch_app_asset(url, token, token_origin, loop);
  };
  net->search_web = [loop](std::string_view query, std::string_view endpoint) {
    return vtn::search_web(query, endpoint, loop);
  };
  // The script-font journey serves Debian's fonts from a *.test store of its own.
  if (const char* prefix = std::getenv("VTN_TEST_FONT_STORE_PREFIX"); prefix != nullptr && *prefix != '\0') {
    net->font_store_prefix = prefix;
  }
  // The forms journey answers searches from a *.test server of its own.
  if (const char* endpoint = std::getenv("VTN_TEST_SEARCH_ENDPOINT"); endpoint != nullptr && *endpoint != '\0') {
    net->search_endpoint = endpoint;
  }
#else
  net->fetch_public_url = [](std::string_view url) { return vtn::fetch_public_url(url); };
  net->fetch_app_asset = [](std::string_view url, std::string_view token, std::string_view token_origin) {
    return vtn::fetch_app_asset(url, token, token_origin);
  };
  net->search_web = [](std::string_view query, std::string_view endpoint) { return vtn::search_web(query, endpoint); };
#endif
  return net;
}

}  // namespace vtn

// The program's network: its build settings and core-fetch's fetchers. Only the program entry
// includes this, so app-core itself never links a fetcher and tests bring their own (loopback).
#pragma once

#include <memory>
#include <string>

#include "app-config/settings.h"
#include "core-fetch/fetch.h"
#include "core-fetch/search.h"
#include "network_commands.h"

namespace vtn {

inline std::shared_ptr<const Network> program_network() {
  auto net = std::make_shared<Network>();
  net->asset_token = std::string(APP_ASSET_TOKEN);
  net->guide_video_url = std::string(GUIDE_VIDEO_URL);
  net->guide_video_sha256 = std::string(GUIDE_VIDEO_SHA256);
  net->font_store_prefix = std::string(FONT_STORE_PREFIX);
  net->search_endpoint = std::string(SEARCH_ENDPOINT);
  net->fetch_public_url = [](std::string_view url) { return vtn::fetch_public_url(url); };
  net->fetch_app_asset = [](std::string_view url, std::string_view token, std::string_view token_origin) {
    return vtn::fetch_app_asset(url, token, token_origin);
  };
  net->search_web = [](std::string_view query, std::string_view endpoint) { return vtn::search_web(query, endpoint); };
  return net;
}

}  // namespace vtn

// The four commands that reach the network: a form download from an address the user gave, the
// guide video and the script fonts (both cached in the data folder), and the web search.
// They run as tasks on worker threads, never touch the vault or its lock, and work while the app
// is locked. Every failure answers with a fixed text, never with an address: the font store's
// address carries its access token.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core-crypto/bytes.h"
#include "core-fetch/fetch_error.h"
#include "core-fetch/search_results.h"
#include "raw_bytes.h"

namespace vtn {

struct AppHandle;
struct AppState;

// Where the network commands go: the program fills it from its build settings and core-fetch's
// fetchers (program_network.h); tests point it at servers on 127.0.0.1.
struct Network {
  std::string asset_token;  // sent as X-VTN-App, only to the origin of the address asked for
  std::string guide_video_url;
  std::string guide_video_sha256;  // 64 lower-case hex characters
  std::string font_store_prefix;   // ends in "/o/fonts/" and embeds the store's token: never shown
  std::string search_endpoint;     // an origin; "/html/?q=..." is appended

  std::function<std::expected<Bytes, FetchError>(std::string_view url)> fetch_public_url;
  std::function<std::expected<Bytes, FetchError>(std::string_view url, std::string_view token,
                                                 std::string_view token_origin)>
      fetch_app_asset;
  std::function<std::expected<std::vector<SearchResult>, FetchError>(std::string_view query, std::string_view endpoint)>
      search_web;
};

// 1 to 64 bytes of ASCII letters, digits, "-", "." and "_", beginning "NotoSans", ending ".ttf" or
// ".otf", without "..". Such a name is safe both as a file name and appended to an address.
bool is_valid_font_file_name(std::string_view name);

// The first four bytes are a TrueType, OpenType (CFF), Apple TrueType, collection or WOFF 1.0
// signature; WOFF 2.0 and anything else are refused.
bool has_font_signature(ByteView bytes);

// The bytes at the address (trimmed of white space), fetched through the public-address guard.
std::expected<RawBytes, std::string> download_form(AppHandle& app, const std::string& url);

// data_dir/guide.mp4 when its SHA-256 is the pinned one; otherwise a download that must match it
// and then replaces the cache.
std::expected<RawBytes, std::string> guide_video(AppState& state, AppHandle& app);

// data_dir/fonts/<name> when it holds at least one byte; else the system's installed font of that
// file name when it passes the signature test; otherwise a download from the font store, cached when
// it passes the signature test.
std::expected<RawBytes, std::string> script_font(const std::string& name, AppState& state, AppHandle& app);

// At most ten results as [{"title","url"}, ...]; a blank query answers [] without a request.
std::expected<nlohmann::ordered_json, std::string> web_search(AppHandle& app, const std::string& query);

}  // namespace vtn

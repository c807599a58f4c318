#include "network_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "app_state.h"
#include "command.h"
#include "core-crypto/seal.h"
#include "core-fetch/url.h"
#include "core-text/utf8.h"
#include "platform/files.h"

namespace vtn {
namespace {

constexpr std::string_view kGuideIntegrityText = "guide video failed its integrity check (pinned hash mismatch)";
constexpr std::string_view kBadFontNameText = "not a valid font name";
constexpr std::string_view kNotAFontText = "the downloaded font file is not a font";

constexpr std::string_view kGuideCacheName = "guide.mp4";
constexpr std::string_view kFontCacheFolder = "fonts";
// Inside the data folder, which is the user's alone.
constexpr mode_t kCacheFileMode = 0600;
constexpr mode_t kCacheFolderMode = 0700;

// Without settings there is nowhere to go; the answer is the one any failed request gives.
const Network* network_of(const AppHandle& app) { return app.network.get(); }
std::unexpected<std::string> no_network() { return std::unexpected(message(FetchError::RequestFailed)); }

// The asset token goes only to the origin of the configured address asked for (the asset server, the
// font store), so a redirect to another host never carries it.
std::expected<Bytes, FetchError> fetch_asset(const Network& net, std::string_view url) {
  if (!net.fetch_app_asset) return std::unexpected(FetchError::RequestFailed);
  const auto parsed = fetch::parse_url(url);
  return net.fetch_app_asset(url, net.asset_token, parsed ? parsed->origin() : std::string("null"));
}

// A cache file's bytes, or nothing when it cannot be read. A file larger than any download could
// have made it is not read at all: it is not ours, and it would be held in memory whole.
std::optional<Bytes> read_cache(platform::Files& files, const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_DOWNLOAD_BYTES) return std::nullopt;
  auto bytes = files.read_file(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// The system's font file of that name, when it is one (the signature test) and not larger than a download.
std::optional<Bytes> system_font(platform::Files& files, const AppHandle& app, std::string_view name) {
  if (!app.find_system_font) return std::nullopt;
  const auto path = app.find_system_font(name);
  if (!path) return std::nullopt;
  auto bytes = read_cache(files, *path);
  if (!bytes || !has_font_signature(*bytes)) return std::nullopt;
  return bytes;
}

bool is_ascii_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool is_valid_font_file_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  if (!name.starts_with("NotoSans")) return false;
  if (!name.ends_with(".ttf") && !name.ends_with(".otf")) return false;
  for (const char c : name) {
    if (!is_ascii_name_char(c)) return false;
  }
  return name.find("..") == std::string_view::npos;
}

bool has_font_signature(ByteView bytes) {
  if (bytes.size() < 4) return false;
  static constexpr std::array<std::array<std::uint8_t, 4>, 5> kSignatures{{
      {0x00, 0x01, 0x00, 0x00},  // TrueType outlines
      {'O', 'T', 'T', 'O'},      // OpenType with CFF outlines
      {'t', 'r', 'u', 'e'},      // Apple TrueType
      {'t', 't', 'c', 'f'},      // font collection
      {'w', 'O', 'F', 'F'},      // WOFF 1.0
  }};
  for (const auto& sig : kSignatures) {
    if (std::equal(sig.begin(), sig.end(), bytes.begin())) return true;
  }
  return false;
}

std::expected<RawBytes, std::string> download_form(AppHandle& app, const std::string& url) {
  const Network* net = network_of(app);
  if (net == nullptr || !net->fetch_public_url) return no_network();
  auto body = net->fetch_public_url(trim_white_space(url));
  if (!body) return std::unexpected(message(body.error()));
  return RawBytes{std::move(*body)};
}

std::expected<RawBytes, std::string> guide_video(AppState& state, AppHandle& app) {
  platform::LinuxFiles files;
  const std::filesystem::path cache = state.data_dir / kGuideCacheName;
  const Network* net = network_of(app);
  if (net == nullptr) return no_network();

  // The digest is tested on every use: a cache file changed on disk is downloaded again.
  if (auto cached = read_cache(files, cache); cached && sha256_hex(*cached) == net->guide_video_sha256) {
    return RawBytes{std::move(*cached)};
  }
  auto body = fetch_asset(*net, net->guide_video_url);
  if (!body) return std::unexpected(message(body.error()));
  if (sha256_hex(*body) != net->guide_video_sha256) return std::unexpected(std::string(kGuideIntegrityText));
  (void)files.write_file_atomic(cache, *body, kCacheFileMode);  // a cache that cannot be written is only slower
  return RawBytes{std::move(*body)};
}

std::expected<RawBytes, std::string> script_font(const std::string& name, AppState& state, AppHandle& app) {
  // Checked before anything is built from the name: it becomes both a file name and part of an address.
  if (!is_valid_font_file_name(name)) return std::unexpected(std::string(kBadFontNameText));
  platform::LinuxFiles files;
  const std::filesystem::path folder = state.data_dir / kFontCacheFolder;
  const std::filesystem::path cache = folder / name;
  if (auto cached = read_cache(files, cache); cached && !cached->empty()) return RawBytes{std::move(*cached)};
  // A font the system has needs no download; offline it is the only one there is.
  if (auto installed = system_font(files, app, name)) return RawBytes{std::move(*installed)};

  const Network* net = network_of(app);
  if (net == nullptr) return no_network();
  auto body = fetch_asset(*net, net->font_store_prefix + name);
  if (!body) return std::unexpected(message(body.error()));
  if (!has_font_signature(*body)) return std::unexpected(std::string(kNotAFontText));
  if (files.create_directories(folder, kCacheFolderMode)) {
    (void)files.write_file_atomic(cache, *body, kCacheFileMode);  // as above: only slower
  }
  return RawBytes{std::move(*body)};
}

std::expected<nlohmann::ordered_json, std::string> web_search(AppHandle& app, const std::string& query) {
  const Network* net = network_of(app);
  if (net == nullptr || !net->search_web) return no_network();
  auto results = net->search_web(trim_white_space(query), net->search_endpoint);
  if (!results) return std::unexpected(message(results.error()));
  return nlohmann::ordered_json(*results);
}

}  // namespace vtn

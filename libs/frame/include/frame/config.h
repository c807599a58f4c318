// What a program tells the frame before it runs: the window, the page, the policy and the assets.
// The frame knows nothing about the program; everything it shows or serves comes from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vtn::frame {

// The origin every page of the program is served from, and the base of command calls.
inline constexpr std::string_view kAppOrigin = "app://localhost";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

// Produces a large asset's bytes piece by piece: the number of bytes written into `out` (0 at the end), or
// why it cannot go on. Called on a background thread, one call at a time.
using AssetReader = std::move_only_function<std::expected<std::size_t, std::string>(std::span<std::uint8_t> out)>;

// One embedded file, ready to send: its MIME type and its bytes, in one of three forms.
struct Asset {
  std::vector<std::uint8_t> bytes;  // already decompressed
  std::string mime_type;
  // Instead of `bytes`: data that lives as long as the program (embedded as it is), sent from where it lies.
  std::span<const std::uint8_t> program_bytes = {};
  // Instead of `bytes`: a reader of `reader_size` bytes, read while the page receives them and never on the
  // window thread, so that decompressing a file of many megabytes does not hold the window.
  AssetReader reader = {};
  std::size_t reader_size = 0;
};

// Looks an asset up by its path, which always begins with "/" ("/index.html", "/assets/x.js").
// std::nullopt means the path is not known: the page gets a 404.
// Called on the window thread.
using AssetLoader = std::function<std::optional<Asset>(std::string_view path)>;

// Hands an http(s) address the user clicked to the desktop's own opener (never a shell).
using ExternalOpener = std::function<void(std::string_view uri)>;

// The folder page-started downloads are saved into. Called on the window thread for each download.
using DownloadFolder = std::function<std::filesystem::path()>;

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 1100;
  int height = 760;
  // The page shown at start, relative to kAppOrigin ("index.html" opens app://localhost/index.html).
  std::string start_page = "index.html";
};

struct Config {
  WindowConfig window;

  // Sent verbatim as the Content-Security-Policy header of every app:// response. The program composes
  // the whole text, script hashes included; an empty text sends no header.
  std::string content_security_policy;

  AssetLoader assets;

  // Unset: clicked http(s) links are refused like any other foreign navigation.
  ExternalOpener open_external;

  // Unset: the XDG Download folder, else ~/Downloads.
  DownloadFolder download_folder;

  // Lets WebKitWebDriver drive the real window. Only for tests: never on by default.
  bool automation = false;

  // Lets the page ask for the camera (video only; the microphone and every other permission stay refused).
  // Under automation a fake camera stands in, so journeys see frames on a machine without one.
  bool camera = false;

  // Writes the page's console messages to standard output (a debugging aid).
  bool console_to_stdout = false;

  // A call whose body is not one JSON object (and not raw bytes) is refused with the frame's own texts
  // before any handler sees it. Off: such a body reaches the handler, whose dispatcher answers it.
  bool check_json_bodies = true;

  // A command call whose body is larger is refused before any handler sees it.
  std::size_t max_call_body_bytes = std::size_t{512} * 1024 * 1024;
};

// True when the command line asks for WebDriver automation ("--automation").
bool automation_requested(std::span<const char* const> args);

}  // namespace vtn::frame

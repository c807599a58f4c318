#pragma once
// The program's compiled-in configuration for the application frame: who the program is, its one window, the
// policy its pages run under, the updater, the permissions of the window and the embedded web interface.
// Every value is a view into constant data: a Context is cheap to copy and valid for the whole run.

#include <span>
#include <string>
#include <string_view>

#include "app-config/assets.h"

namespace vtn {

struct Identity {
  std::string_view product_name;  // also the window title and the page title
  std::string_view version;       // what the updater compares against
  std::string_view identifier;    // also the data-folder name and the credential-store service
  std::string_view program_name;
};

struct WindowConfig {
  std::string_view label;
  std::string_view title;
  int width;   // logical pixels
  int height;
  std::string_view page;  // an embedded page, relative to the asset root
};

// A development build may load the page from a local dev server instead of the embedded files.
struct DevelopmentSettings {
  std::string_view dev_url;
  std::string_view dist_dir;
};

struct UpdaterSettings {
  std::span<const std::string_view> endpoints;
  std::string_view public_key;  // base64 of a minisign public-key file
};

// Permissions granted to the windows whose labels match one of `windows` (globs, "*" matches any run).
struct Capability {
  std::string_view identifier;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> permissions;
};

struct Context {
  Identity identity;
  WindowConfig main_window;  // the only window
  std::string_view policy;   // before the build's digests are added; see content_security_policy
  DevelopmentSettings development;
  std::span<const std::string_view> bundle_icons;
  UpdaterSettings updater;
  std::span<const Capability> capabilities;
  std::span<const EmbeddedAsset> assets;
  AssetDigests digests;
};

// Assembles the configuration. Cannot fail: every input is a constant of the build.
Context generated_context();

// The whole body of the thread that start-up runs to build the configuration.
Context build_context_on_thread();

// The Content-Security-Policy header text for the embedded page `page` (e.g. "/index.html"): the policy with the
// digest of every script file and of the page's inline scripts added to script-src.
std::string content_security_policy(const Context& context, std::string_view page);

// One header text for every response of the app origin (a frame that does not tell pages apart): the digest of
// every script file and of every page's inline scripts.
std::string content_security_policy(const Context& context);

// The permission that guards the frame command `command` of module `module`, e.g. ("updater",
// "download_and_install") -> "updater:allow-download-and-install".
std::string command_permission(std::string_view module, std::string_view command);

// Whether a capability of the window labelled `window_label` grants `permission`.
bool window_has_permission(const Context& context, std::string_view window_label, std::string_view permission);

}  // namespace vtn

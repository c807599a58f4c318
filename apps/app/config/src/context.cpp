/*
 * Gathers the constants of the build into one Context and answers questions about it: the policy
 * text for a page and the permissions of a window. The Context holds only views, so everything it
 * points to lives in static storage, including the policy string that page_policy puts together on
 * first use. Permission checks go through the capability table, matching window labels as globs
 * and permission names exactly.
 */
#include "app-config/context.h"

#include <algorithm>
#include <array>
#include <string>

#include "app-config/csp.h"
#include "app-config/settings.h"

namespace vtn {
namespace {

// The pages' policy. `vtnmodel:` lets the interface fetch model files from the model-file scheme. connect-src
// comes last, so that the remote recognition-data origin, when the build has one, is appended to it.
constexpr std::string_view kPolicy =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'wasm-unsafe-eval' blob:; worker-src 'self' blob:; "
    "connect-src 'self' ipc: vtnmodel: http://ipc.localhost http://vtnmodel.localhost blob: data:";

constexpr std::array<std::string_view, 5> kBundleIcons{
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
};

constexpr std::array<std::string_view, 1> kUpdateEndpoints{UPDATE_ENDPOINT};

// Must match the label given to the main window in generated_context; otherwise that window is
// granted nothing.
constexpr std::array<std::string_view, 1> kMainWindows{"main"};

// Restart is granted, exit is not: the interface can never close the program through the frame.
constexpr std::array<std::string_view, 14> kMainPermissions{
    "core:path:default",         "core:event:default",      "core:window:default",
    "core:webview:default",      "core:app:default",        "core:image:default",
    "core:resources:default",    "core:menu:default",       "core:tray:default",
    "updater:allow-check",       "updater:allow-download",  "updater:allow-install",
    "updater:allow-download-and-install", "process:allow-restart",
};

constexpr std::array<Capability, 1> kCapabilities{{
    {"default", kMainWindows, kMainPermissions},
}};

// Glob with "*" only, which is all the window patterns use.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Splits at the first star, then tries the rest of the pattern at each possible end of the
  // star's run. For "ma*n" and "main" the head is "ma"; the rest "n" fails against "in" and
  // matches at "n".
  const auto star = pattern.find('*');
  if (star == std::string_view::npos) {
    return pattern == text;
  }
  const auto head = pattern.substr(0, star);
  if (!text.starts_with(head)) {
    return false;
  }
  const auto rest = pattern.substr(star + 1);
  // Runs up to and including text.size(), so that a star can match nothing and a star at the end
  // of the pattern, whose rest is empty, can match the whole tail.
  for (std::size_t i = head.size(); i <= text.size(); ++i) {
    if (glob_match(rest, text.substr(i))) {
      return true;
    }
  }
  return false;
}

std::string_view page_policy() {
  // Static because the caller gets a view of it, which a local string would leave dangling. The
  // origin is joined with a space and no semicolon, which makes it one more source of the last
  // directive.
  static const std::string policy = OCR_DATA_REMOTE_ORIGIN.empty()
                                        ? std::string(kPolicy)
                                        : std::string(kPolicy) + " " + std::string(OCR_DATA_REMOTE_ORIGIN);
  return policy;
}

}  // namespace

Context generated_context() {
  return Context{
      .identity = {.product_name = "Veltrane", .version = "1.0.6", .identifier = "com.orvanta.app",
                   .program_name = "app"},
      .main_window = {.label = "main", .title = "Veltrane", .width = 1100, .height = 760, .page = "index.html"},
      .policy = page_policy(),
      .development = {.dev_url = "http://localhost:5173/", .dist_dir = "../dist"},
      .bundle_icons = kBundleIcons,
      .updater = {.endpoints = kUpdateEndpoints, .public_key = UPDATER_PUBLIC_KEY},
      .capabilities = kCapabilities,
      .assets = EMBEDDED_ASSETS,
      .digests = EMBEDDED_ASSET_DIGESTS,
  };
}

Context build_context_on_thread() { return generated_context(); }

std::string content_security_policy(const Context& context, std::string_view page) {
  return compose_policy(context.policy, context.digests, page);
}

std::string content_security_policy(const Context& context) {
  return compose_policy(context.policy, context.digests);
}

std::string command_permission(std::string_view module, std::string_view command) {
  std::string permission{module};
  permission += ":allow-";
  // Only the command's underscores turn into hyphens; the module is copied as it is.
  for (const char c : command) {
    permission += c == '_' ? '-' : c;
  }
  return permission;
}

bool window_has_permission(const Context& context, std::string_view window_label, std::string_view permission) {
  // One and the same capability must match the window and list the permission. Names are compared
  // whole, so a "default" entry is not expanded here: "process:allow-restart" is found for "main",
  // "process:allow-exit" is not.
  return std::ranges::any_of(context.capabilities, [&](const Capability& capability) {
    return std::ranges::any_of(capability.windows, [&](auto glob) { return glob_match(glob, window_label); }) &&
           std::ranges::find(capability.permissions, permission) != capability.permissions.end();
  });
}

}  // namespace vtn

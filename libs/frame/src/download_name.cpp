/*
 * Makes a suggested download name fit for one folder and then reserves it there. Cleaning comes
 * first and knows nothing of the disk; claiming then tries numbered variants until one can be
 * created.
 */
#include "download_name.h"
#include "core-result/pass_on.h"
#include "text.h"

#include <system_error>

#include "platform/exclusive_create.h"

namespace vtn::frame {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
constexpr unsigned kMaxNumberedNames = 10000;

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// When the first byte cut off is a continuation, its character began earlier, so the cut moves
// back to that lead byte: "aé" (3 bytes) cut to 2 gives "a".
std::string_view cut_utf8(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t end = max;
  while (end > 0 && is_utf8_continuation(s[end])) --end;
  return s.substr(0, end);
}

// Without an extension this is the name's length, so callers can split there and get an empty
// tail.
std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  return (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  for (const char c : suggested) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) name.push_back(c);
  }
  // Trimming both ends also turns "." and ".." into "download".
  const auto first = name.find_first_not_of(" .");
  if (first == std::string::npos) return "download";
  name = name.substr(first, name.find_last_not_of(" .") - first + 1);

  if (name.size() > kMaxNameBytes) {
    const std::size_t ext_at = extension_start(name);
    std::string_view ext = std::string_view(name).substr(ext_at);
    // An extension over 100 bytes is dropped, so the stem always keeps at least half the limit.
    // With ".txt" the stem may have 196 bytes.
    if (ext.size() > kMaxNameBytes / 2) ext = {};
    const std::string_view stem = cut_utf8(std::string_view(name).substr(0, ext_at), kMaxNameBytes - ext.size());
    name = std::string(stem) + std::string(ext);
  }
  return name;
}

// Only the last dot counts: "a.tar.gz" with n = 1 becomes "a.tar (1).gz".
std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::size_t ext_at = extension_start(name);
  return cat(name.substr(0, ext_at), " (", n, ")", name.substr(ext_at));
}

std::expected<std::filesystem::path, std::string> claim_free_file(const std::filesystem::path& folder,
                                                                  std::string_view name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(cat("cannot create ", folder.string(), ": ", ec.message()));
  auto claimed = platform::create_first_free(
      folder, [name](unsigned n) { return numbered_name(name, n); }, 0644, kMaxNumberedNames);
  // Closed on return: the empty file only holds the name until the download writes it.
  if (!claimed) return pass_on(claimed);
  return std::move(claimed->path);
}

}  // namespace vtn::frame

// Names and files for what the page downloads.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vtn::frame {

// A plain file name from what the page or server suggested: only the last path component, control
// characters dropped, surrounding spaces and dots trimmed, at most 200 bytes (cut on a UTF-8 boundary,
// the extension kept). Nothing usable left: "download".
std::string safe_download_name(std::string_view suggested);

// The n-th name to try: n = 0 is the name itself, then "name (1).ext", "name (2).ext", ...
// The extension is what follows the last dot, unless that dot leads the name (".profile (1)").
std::string numbered_name(std::string_view name, unsigned n);

// Creates folder (and its parents) and in it folder/name, or else the first free "name (n).ext", exclusively:
// no file is replaced and no link followed. Returns the new empty file's path.
std::expected<std::filesystem::path, std::string> claim_free_file(const std::filesystem::path& folder,
                                                                  std::string_view name);

}  // namespace vtn::frame

#include "shell_commands.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "command.h"
#include "core-result/pass_on.h"
#include "core-text/utf8.h"
#include "path_parts.h"
#include "platform/exclusive_create.h"
#include "platform/fd.h"

namespace vtn {
namespace {

constexpr std::string_view kSecureSubmitNotice =
    "Opened the submission page (secure https). Submit there \u2014 your data goes device \u2192 vendor directly.";
constexpr std::string_view kInsecureSubmitNotice =
    "WARNING: this page uses insecure HTTP \u2014 data would cross the network in cleartext. Opened at your request.";
constexpr std::string_view kNotHttpText = "Enter an http(s) URL.";

constexpr std::string_view kFallbackStem = "filled";

bool starts_with_ascii_nocase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

// The last component that names something, as a Windows path reads: a drive prefix ("C:") and "."
// components name nothing; a last ".." means there is no file name.
std::string_view last_component(std::string_view path) {
  const PathParts parts = split_path(path);
  if (parts.names.empty() || parts.names.back() == "..") return {};
  return parts.names.back();
}

// Without its last extension; a name whose only dot leads it (".pdf") stays whole.
std::string_view stem_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
}

bool is_kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
}

// Length of the UTF-8 sequence starting at text[i]; 1 for a byte that does not start a valid one.
std::size_t code_point_length(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

std::filesystem::path target_folder(const AppHandle& app, std::string& error) {
  for (const auto* dir : {&app.desktop_dir, &app.documents_dir, &app.home_dir}) {
    if (!dir->empty()) return *dir;
  }
  if (app.app_data_dir) return *app.app_data_dir;
  error = app.app_data_dir.error();
  return {};
}

std::string os_error(std::string_view what, const std::filesystem::path& path, int err) {
  return std::string(what).append(" ").append(path.string()).append(": ").append(std::strerror(err));
}

}  // namespace

std::expected<std::string, std::string> open_submit_url(AppHandle& app, const std::string& url) {
  const std::string trimmed(trim_white_space(url));
  // No code point outside ASCII lower-cases to h, t, p or s, so an ASCII comparison of the prefix
  // decides exactly as full Unicode lower-casing would.
  std::string_view notice;
  if (starts_with_ascii_nocase(trimmed, "https://")) {
    notice = kSecureSubmitNotice;
  } else if (starts_with_ascii_nocase(trimmed, "http://")) {
    notice = kInsecureSubmitNotice;
  } else {
    return std::unexpected(std::string(kNotHttpText));
  }
  if (!app.open_url) return std::unexpected(std::string("no browser opener"));
  if (auto opened = app.open_url(trimmed); !opened) return pass_on(opened);
  return std::string(notice);
}

std::string clean_file_stem(std::string_view filename) {
  const std::string_view stem = stem_of(last_component(trim_white_space(filename)));
  std::string cleaned;
  for (std::size_t i = 0; i < stem.size();) {
    const std::size_t n = code_point_length(stem, i);
    cleaned.push_back(n == 1 && is_kept(stem[i]) ? stem[i] : '-');
    i += n;
  }
  std::string_view out = trim_white_space(cleaned);
  // White space first, then the dashes: spaces that stood inside the dashes stay.
  while (!out.empty() && out.front() == '-') out.remove_prefix(1);
  while (!out.empty() && out.back() == '-') out.remove_suffix(1);
  return out.empty() ? std::string(kFallbackStem) : std::string(out);
}

std::string desktop_file_name(std::string_view stem, unsigned n, std::size_t max_bytes) {
  std::string suffix = n > 0 ? " (" + std::to_string(n) + ")" : std::string();
  suffix.append(".pdf");
  const std::size_t room = max_bytes > suffix.size() ? max_bytes - suffix.size() : 0;
  std::size_t keep = 0;
  for (std::size_t i = 0; i < stem.size();) {
    const std::size_t next = i + code_point_length(stem, i);
    if (next > room) break;
    keep = i = next;
  }
  return std::string(stem.substr(0, keep)).append(suffix);
}

std::expected<std::string, std::string> save_to_desktop(AppHandle& app, const Bytes& bytes,
                                                        const std::string& filename) {
  std::string error;
  const std::filesystem::path folder = target_folder(app, error);
  if (folder.empty()) return std::unexpected(std::move(error));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());

  const std::string stem = clean_file_stem(filename);
  // A long name would fail with "File name too long"; it is shortened to fit, number included.
  const std::size_t max_name = platform::max_file_name_bytes(folder);
  // Claimed by an exclusive create, so a file made meanwhile under the same name is never replaced,
  // and a link planted under it is never followed.
  auto created = platform::create_first_free(
      folder, [&stem, max_name](unsigned n) { return desktop_file_name(stem, n, max_name); }, 0644);
  if (!created) return pass_on(created);
  int err = platform::write_all(created->fd.get(), bytes);
  if (const int close_err = created->fd.close_checked(); close_err != 0 && err == 0) err = close_err;
  if (err != 0) return std::unexpected(os_error("cannot write", created->path, err));
  return created->path.string();
}

}  // namespace vtn

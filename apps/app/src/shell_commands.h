// Handing things to the desktop: a form's submission page to the default browser, and a filled
// document to the user's Desktop under a name that is free. Neither touches the vault.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"

namespace vtn {

struct AppHandle;

// Opens the trimmed address, in its own letter case, through the application's opener (never a
// shell) when it starts with https:// or http:// in any letter case; answers the notice for its scheme.
std::expected<std::string, std::string> open_submit_url(AppHandle& app, const std::string& url);

// The stem of the last component of `filename` (both "/" and "\" separate), every character other
// than ASCII letters, digits, space, "-" and "_" made "-", then trimmed of spaces and of "-" at both
// ends; "filled" when nothing is left.
std::string clean_file_stem(std::string_view filename);

// "<stem>.pdf", or "<stem> (n).pdf" for n > 0, in at most `max_bytes` bytes: a stem too long for that
// loses whole characters from its end, so the number and the extension always stay.
std::string desktop_file_name(std::string_view stem, unsigned n, std::size_t max_bytes);

// Writes `bytes` to "<stem>.pdf" in the Desktop folder (else Documents, home, the app data folder),
// or "<stem> (n).pdf" with the first free n; never replaces anything. Answers the full path.
std::expected<std::string, std::string> save_to_desktop(AppHandle& app, const Bytes& bytes,
                                                        const std::string& filename);

}  // namespace vtn

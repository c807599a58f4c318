// The vault file is the user's alone (private to core-store).
#pragma once

#include <string>

namespace vtn::sql {

// Creates an empty file at a plain path (not ":memory:", not a "file:" URI) with mode 0600 when nothing
// is there yet, so SQLite opens it instead of creating it with the default mode; SQLite gives its
// journal files the mode of the database file. Anything else (a file already there, a folder that
// cannot be written) is left to SQLite to open or report.
void create_private_if_missing(const std::string& path);

}  // namespace vtn::sql

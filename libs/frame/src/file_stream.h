// A file handed to WebKit as a response body. WebKit reads a scheme's body 8 KiB at a time; through a plain
// file stream each of those reads is a hop to a GIO worker thread and back. Here a thread of the stream's own
// reads ahead in large pieces into a bounded buffer, and the stream is pollable, so WebKit takes each 8 KiB
// from memory on the window thread without waiting on the disk or on a thread hop.
#pragma once

#include <gio/gio.h>

#include <cstddef>

namespace vtn::frame {

// Read ahead of the page, at most this much (never the whole file).
inline constexpr std::size_t kFileReadAheadBytes = std::size_t{8} * 1024 * 1024;

// Takes `fd` (open for reading, positioned at the start) and gives an owned stream over it.
GInputStream* read_ahead_file_stream(int fd);

}  // namespace vtn::frame

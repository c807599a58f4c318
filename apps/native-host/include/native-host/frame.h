// Native-messaging frames: a 4-byte little-endian length, then that many bytes of JSON text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vtn::host {

// Incoming bodies may be at most this long (64 MiB); outgoing ones have no limit.
inline constexpr std::uint32_t kMaxFrameLen = 64u * 1024u * 1024u;

std::string encode_frame(std::string_view body);

// Why no further frame can be read. Each of them ends the host quietly.
enum class FrameEnd {
  EndOfInput,  // also when the input ends inside a length or a body
  ReadError,
  TooLarge,
};

// Reads frames from a byte source, buffering so that many small frames cost one read.
class FrameReader {
 public:
  // Fills up to `len` bytes; returns the count, 0 at the end of input, or a negative number on an error.
  using ReadFn = std::function<std::ptrdiff_t(char* buf, std::size_t len)>;

  explicit FrameReader(ReadFn read);

  std::expected<std::string, FrameEnd> next();

 private:
  // Takes exactly `len` bytes into `out` (appending), from the buffer first, then from the source.
  std::expected<void, FrameEnd> take(char* out, std::size_t len);

  ReadFn read_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace vtn::host

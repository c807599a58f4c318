#include "native-host/frame.h"

#include <algorithm>
#include <cstring>

#include "core-result/pass_on.h"

namespace vtn::host {
namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kGrowStep = 1024 * 1024;
}  // namespace

std::string encode_frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out;
  out.reserve(body.size() + 4);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xFFu));
  out.append(body);
  return out;
}

FrameReader::FrameReader(ReadFn read) : read_(std::move(read)), buf_(kReadChunk) {}

std::expected<void, FrameEnd> FrameReader::take(char* out, std::size_t len) {
  while (len > 0) {
    if (pos_ == end_) {
      // A large remainder goes straight to its destination; small reads refill the buffer.
      if (len >= buf_.size()) {
        const auto got = read_(out, len);
        if (got < 0) return std::unexpected(FrameEnd::ReadError);
        if (got == 0) return std::unexpected(FrameEnd::EndOfInput);
        out += got;
        len -= static_cast<std::size_t>(got);
        continue;
      }
      const auto got = read_(buf_.data(), buf_.size());
      if (got < 0) return std::unexpected(FrameEnd::ReadError);
      if (got == 0) return std::unexpected(FrameEnd::EndOfInput);
      pos_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    const std::size_t n = std::min(len, end_ - pos_);
    std::memcpy(out, buf_.data() + pos_, n);
    pos_ += n;
    out += n;
    len -= n;
  }
  return {};
}

std::expected<std::string, FrameEnd> FrameReader::next() {
  unsigned char head[4];
  VTN_TRY(take(reinterpret_cast<char*>(head), 4));
  const std::uint32_t len = static_cast<std::uint32_t>(head[0]) | (static_cast<std::uint32_t>(head[1]) << 8) |
                            (static_cast<std::uint32_t>(head[2]) << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
  if (len > kMaxFrameLen) return std::unexpected(FrameEnd::TooLarge);
  // Grown as the bytes arrive, so a length that the input never fills costs only what did arrive.
  std::string body;
  while (body.size() < len) {
    const std::size_t have = body.size();
    const std::size_t step = std::min<std::size_t>(len - have, kGrowStep);
    body.resize(have + step);
    VTN_TRY(take(body.data() + have, step));
  }
  return body;
}

}  // namespace vtn::host

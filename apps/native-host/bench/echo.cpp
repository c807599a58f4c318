// The host benchmark's baseline: reads native-messaging frames from stdin and writes each body straight
// back as one frame on stdout, with nothing in between. Same framing and one write per reply, like the host.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<char> g_buf(64 * 1024);
std::size_t g_pos = 0, g_end = 0;

bool take(char* out, std::size_t n) {
  while (n > 0) {
    if (g_pos == g_end) {
      const ssize_t got = ::read(STDIN_FILENO, g_buf.data(), g_buf.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      g_pos = 0;
      g_end = static_cast<std::size_t>(got);
    }
    const std::size_t k = n < g_end - g_pos ? n : g_end - g_pos;
    std::memcpy(out, g_buf.data() + g_pos, k);
    g_pos += k;
    out += k;
    n -= k;
  }
  return true;
}

}  // namespace

int main() {
  std::vector<char> frame;
  for (;;) {
    unsigned char head[4];
    if (!take(reinterpret_cast<char*>(head), 4)) return 0;
    const std::uint32_t len = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
    frame.resize(4 + static_cast<std::size_t>(len));
    std::memcpy(frame.data(), head, 4);
    if (!take(frame.data() + 4, len)) return 0;
    for (std::size_t done = 0; done < frame.size();) {
      const ssize_t n = ::write(STDOUT_FILENO, frame.data() + done, frame.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return 0;
      done += static_cast<std::size_t>(n);
    }
  }
}

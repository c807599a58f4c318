// A small HTTP/1.1 server on 127.0.0.1 for the fetch tests, plain or TLS. One thread per connection,
// one response per connection ("Connection: close"). Each request is recorded, and every accepted
// connection is counted, so a test can prove that an address was never contacted.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_tls.h"

namespace vtn::testing {

struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

  // The first value of `name` (lower case), if the request has it.
  std::optional<std::string> header(std::string_view name) const;
};

struct Response {
  enum class Framing { Length, Chunked, Close };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  const std::string* shared_body = nullptr;  // instead of `body`: one that outlives the server
  std::uint64_t pattern_bytes = 0;  // when not 0: a body of this many pattern_byte()s instead of `body`
  Framing framing = Framing::Length;
  std::optional<std::uint64_t> announced_length{};  // a Content-Length other than the real one
  std::chrono::milliseconds delay_before_head{0};
  bool stall_after_head = false;  // send the head, then nothing until the client goes away
  std::optional<std::string> raw{};  // sent as it is instead of a response
};

// Byte `i` of a pattern body.
inline std::uint8_t pattern_byte(std::uint64_t i) { return static_cast<std::uint8_t>((i * 131 + (i >> 13)) & 0xFF); }

Response redirect(int status, std::string location);

class TestServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  // Listens on 127.0.0.1 at a free port; with `tls`, speaks TLS with its certificate.
  explicit TestServer(Handler handler, const TlsIdentity* tls = nullptr);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const;
  std::size_t connections() const;
  std::vector<Request> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A body of exactly `size` pattern bytes, built once per size and kept for the process (benchmarks serve it
// many times), and a plain-HTTP server on 127.0.0.1 that answers every request with the largest allowed
// download made that way.
const std::string& pattern_body(std::size_t size);
TestServer& full_size_download_server();

}  // namespace vtn::testing

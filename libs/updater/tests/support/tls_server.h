// An HTTPS server on 127.0.0.1 whose certificate is self-signed (made at start, in memory): no client
// that verifies certificates should get a request through to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace vtn::updater::testing {

class SelfSignedTlsServer {
 public:
  SelfSignedTlsServer();
  ~SelfSignedTlsServer();
  SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
  SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

  bool listening() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  int handshakes_failed() const { return handshakes_failed_; }
  int requests_served() const { return requests_served_; }

 private:
  void serve();

  struct Tls;
  Tls* tls_ = nullptr;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> handshakes_failed_{0};
  std::atomic<int> requests_served_{0};
  std::thread thread_;
};

}  // namespace vtn::updater::testing

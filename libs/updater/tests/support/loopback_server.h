// A tiny HTTP/1.1 server on 127.0.0.1 for the updater's tests: one connection at a time, fixed answers
// by path, stopped with the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vtn::updater::testing {

struct Answer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent as Content-Length instead of the body's size.
  std::optional<std::uint64_t> announced_length;
  // No Content-Length: the body ends when the connection closes.
  bool close_delimited = false;
  // Sends the head and then nothing until the server stops.
  bool stall = false;

  static Answer ok(std::string body) {
    Answer a;
    a.body = std::move(body);
    return a;
  }
  static Answer error(int status, std::string body) {
    Answer a = ok(std::move(body));
    a.status = status;
    return a;
  }
  static Answer redirect(std::string location) {
    Answer a = error(302, "");
    a.headers.emplace_back("Location", std::move(location));
    return a;
  }
  Answer announcing(std::uint64_t length) && {
    announced_length = length;
    return std::move(*this);
  }
  Answer without_length() && {
    close_delimited = true;
    return std::move(*this);
  }
  Answer stalling() && {
    stall = true;
    return std::move(*this);
  }
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool listening() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;

  // An unknown path is answered 404.
  void answer(const std::string& path, Answer answer);
  // The paths requested so far, in order.
  std::vector<std::string> requests() const;

 private:
  void serve();
  void handle(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace vtn::updater::testing

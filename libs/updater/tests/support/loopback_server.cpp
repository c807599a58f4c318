/*
 * Serves canned HTTP answers to a test over a loopback socket from one background thread. The
 * constructor binds, listens and starts that thread, which accepts a connection, reads one request
 * head, looks up its path and writes the answer before it accepts the next. The test and the
 * server thread share the answer table and the request log under one mutex. They also share a stop
 * flag, which the polling loops look at about every 20 ms.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vtn::updater::testing {
namespace {

constexpr int kPollMs = 20;

bool send_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a client that has hung up into an error return; without it SIGPIPE would
    // end the test process. A short send moves done forward and the loop sends the rest.
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, and getsockname below reads it back.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listener_);
    listener_ = -1;
    return;
  }
  // Each earlier return leaves port_ at 0, which is how listening() reports a failed start.
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // Must precede the join, because serve() ends only on this flag. The listener is closed after
  // the join, so the thread does not poll a closed descriptor.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::answer(const std::string& path, Answer answer) {
  const std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<std::string> LoopbackServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    handle(client);
    ::close(client);
  }
}

void LoopbackServer::handle(int client) {
  // Read the request head; anything that is not one (a TLS greeting, say) is closed unanswered.
  std::string head;
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stopping_) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
    // A short first piece such as "GE" is still a prefix of "GET " and waits for more, while
    // "POST" is dropped at once.
    if (!std::string_view("GET ").starts_with(head.substr(0, 4))) return;
  }
  if (!head.starts_with("GET ")) return;
  const std::size_t path_end = head.find(' ', 4);
  if (path_end == std::string::npos) return;
  const std::string path = head.substr(4, path_end - 4);

  Answer a;
  {
    // The answer is copied under the lock, so sending does not hold up answer() or requests().
    const std::lock_guard lock(mutex_);
    requests_.push_back(path);
    const auto it = answers_.find(path);
    if (it != answers_.end()) {
      a = it->second;
    } else {
      a.status = 404;
      a.body = "not found";
    }
  }
  std::string response = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : a.headers) response += name + ": " + value + "\r\n";
  if (!a.close_delimited) {
    response += "Content-Length: " + std::to_string(a.announced_length.value_or(a.body.size())) + "\r\n";
  }
  response += "\r\n";
  if (a.stall) {
    send_all(client, response);
    while (!stopping_) ::poll(nullptr, 0, kPollMs);
    return;
  }
  response += a.body;
  send_all(client, response);
  ::shutdown(client, SHUT_WR);
}

}  // namespace vtn::updater::testing

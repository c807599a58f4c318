/*
 * Runs a scripted HTTP server inside the test process. The constructor prepares optional TLS and a
 * loopback socket, then starts one accepting thread, which hands each connection to its own
 * worker. A worker parses one request head, records it, asks the handler for a Response and writes
 * that out with the chosen framing or fault. The mutex guards the recorded requests, the client
 * descriptors and the worker list, while an eventfd tells blocked threads to stop. Teardown
 * depends on order: signal, join the acceptor, shut the sockets down, join the workers, and only
 * then close descriptors.
 */
#include "test_server.h"

#include "core-fetch/fetch_error.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vtn::testing {
namespace {

// perror appends the text for the current errno, so call this directly after the call that failed.
[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Sets bit 0x20 on ASCII capitals only ('A' 0x41 becomes 'a' 0x61); other bytes, including UTF-8,
// pass through whatever the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
  return out;
}

}  // namespace

// The comparison is exact. It works because read_request stores names in lower case, so a caller
// that passes "Host" finds nothing.
std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

Response redirect(int status, std::string location) {
  Response r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  r.body = "moved";
  return r;
}

struct TestServer::State {
  Handler handler;
  SSL_CTX* tls = nullptr;
  int listen_fd = -1;
  // Written once at shutdown and not read back, so it stays readable and wakes every thread that
  // polls it, now or later.
  int stop_fd = -1;
  std::uint16_t port = 0;
  std::atomic<std::size_t> connections{0};
  mutable std::mutex mutex;
  std::vector<Request> requests;
  // Workers shut these down but leave them open until the destructor. Closing one early would let
  // the system reuse its number, and teardown could then shut down an unrelated socket.
  std::vector<int> client_fds;
  std::vector<std::thread> workers;
  std::thread acceptor;

  // Waits until `fd` is readable or closed, the server stops, or `timeout` passes (-1: no limit).
  // True when the server is stopping.
  bool wait(int fd, int timeout_ms) const {
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {fd, POLLIN | POLLRDHUP, 0}};
    // With a negative `fd` only the stop entry is polled, which turns the call into a sleep that
    // shutdown can interrupt. A timeout, a poll error and activity on `fd` all give false.
    const int n = poll(fds, fd >= 0 ? 2 : 1, timeout_ms);
    return n > 0 && (fds[0].revents & POLLIN) != 0;
  }

  void accept_loop() {
    while (true) {
      if (wait(listen_fd, -1)) return;
      const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Counted before any TLS handshake or request, so a client that connects and then gives up
      // still shows.
      ++connections;
      std::lock_guard lock(mutex);
      client_fds.push_back(fd);
      workers.emplace_back([this, fd] { serve(fd); });
    }
  }

  struct Conn {
    int fd;
    SSL* ssl;
    // Both branches return zero or less on close or failure, so callers need a single test for
    // either transport.
    long read(char* buf, std::size_t n) const {
      if (ssl) return SSL_read(ssl, buf, static_cast<int>(n));
      return ::recv(fd, buf, n, 0);
    }
    // Loops because a send may take only part of the data. MSG_NOSIGNAL covers plain sockets;
    // SSL_write has no such flag and relies on SIGPIPE being ignored by the constructor.
    bool write(std::string_view data) const {
      while (!data.empty()) {
        const long n = ssl ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                           : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
      }
      return true;
    }
  };

  // Reads up to the blank line and drops whatever follows it, so request bodies are not recorded.
  // The size test runs before each read, so a head can reach 65536 + 4096 bytes before it is
  // refused.
  std::optional<Request> read_request(const Conn& c) const {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (head.size() > 65536) return std::nullopt;
      const long n = c.read(buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      head.append(buf, static_cast<std::size_t>(n));
    }
    Request r;
    std::string_view rest(head);
    rest = rest.substr(0, rest.find("\r\n\r\n"));
    std::size_t eol = rest.find("\r\n");
    const std::string_view line = rest.substr(0, eol);
    const std::size_t sp1 = line.find(' ');
    // If the first space is missing, npos + 1 wraps to 0 and this search fails as well. For "GET
    // /a HTTP/1.1" the spaces are at 3 and 6, giving "GET" and "/a".
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return std::nullopt;
    r.method = line.substr(0, sp1);
    r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // The blank line was cut off above, so the last header has no line end: substr then takes the
    // remainder and the loop stops. A line without a colon is skipped.
    while (eol != std::string_view::npos) {
      rest.remove_prefix(eol + 2);
      eol = rest.find("\r\n");
      const std::string_view h = rest.substr(0, eol);
      const std::size_t colon = h.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view value = h.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      r.headers.emplace_back(lower(h.substr(0, colon)), std::string(value));
    }
    return r;
  }

  // Precedence is pattern, shared body, own body. The head and send_body both use this, which
  // keeps Content-Length equal to what is sent unless a test announces another length.
  static std::uint64_t body_size(const Response& r) {
    if (r.pattern_bytes != 0) return r.pattern_bytes;
    return r.shared_body ? r.shared_body->size() : r.body.size();
  }

  bool send_body(const Conn& c, const Response& r) const {
    const std::string& body = r.shared_body ? *r.shared_body : r.body;
    const std::uint64_t total = body_size(r);
    std::string piece;
    // Sends at most 64 KiB at a time, so a huge pattern body needs memory for one piece only.
    // 100000 bytes go out as 65536 and 34464, with chunk sizes "10000" and "86a0" in hex.
    for (std::uint64_t at = 0; at < total;) {
      const std::uint64_t n = std::min<std::uint64_t>(total - at, 64 * 1024);
      if (r.pattern_bytes != 0) {
        piece.resize(static_cast<std::size_t>(n));
        for (std::uint64_t i = 0; i < n; ++i) piece[static_cast<std::size_t>(i)] = static_cast<char>(pattern_byte(at + i));
      } else {
        piece.assign(body, static_cast<std::size_t>(at), static_cast<std::size_t>(n));
      }
      if (r.framing == Response::Framing::Chunked) {
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%llx\r\n", static_cast<unsigned long long>(n));
        piece = size_line + piece + "\r\n";
      }
      if (!c.write(piece)) return false;
      at += n;
    }
    // The zero-size chunk ends a chunked body. An empty body skips the loop, so this is then its
    // only chunk.
    return r.framing != Response::Framing::Chunked || c.write("0\r\n\r\n");
  }

  void respond(const Conn& c) {
    const auto request = read_request(c);
    if (!request) return;
    {
      // Recorded before the handler runs, so a test that has its response will also find the
      // request in requests(). The lock is released first: handlers run concurrently and must
      // guard any state they share.
      std::lock_guard lock(mutex);
      requests.push_back(*request);
    }
    const Response r = handler(*request);
    // Passing -1 watches only for shutdown, so a client that hangs up does not shorten the delay.
    if (r.delay_before_head.count() > 0 && wait(-1, static_cast<int>(r.delay_before_head.count()))) return;
    if (r.raw) {
      c.write(*r.raw);
      return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    const std::uint64_t size = body_size(r);
    // Framing::Close adds neither header, leaving the end of the connection to mark the end of the
    // body. An announced length above the real size makes the client see a truncated transfer.
    if (r.framing == Response::Framing::Length) {
      head += "Content-Length: " + std::to_string(r.announced_length.value_or(size)) + "\r\n";
    } else if (r.framing == Response::Framing::Chunked) {
      head += "Transfer-Encoding: chunked\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (!c.write(head)) return;
    if (r.stall_after_head) {
      wait(c.fd, -1);
      return;
    }
    if (r.status != 204) send_body(c, r);
  }

  void serve(int fd) {
    Conn c{fd, nullptr};
    if (tls) {
      c.ssl = SSL_new(tls);
      SSL_set_fd(c.ssl, fd);
      // A failed handshake, such as a client rejecting the certificate, ends here: the connection
      // is counted but no request is recorded.
      if (SSL_accept(c.ssl) != 1) {
        SSL_free(c.ssl);
        c.ssl = nullptr;
        ::shutdown(fd, SHUT_RDWR);
        return;
      }
    }
    respond(c);
    if (c.ssl) {
      // Sends the TLS close notification before the socket goes down, so the client can tell a
      // finished stream from a cut one.
      SSL_shutdown(c.ssl);
      SSL_free(c.ssl);
    }
    ::shutdown(fd, SHUT_RDWR);
  }
};

TestServer::TestServer(Handler handler, const TlsIdentity* tls) : state_(std::make_unique<State>()) {
  // Applies to the whole process, not just this server.
  std::signal(SIGPIPE, SIG_IGN);
  State& s = *state_;
  s.handler = std::move(handler);
  if (tls) {
    s.tls = SSL_CTX_new(TLS_server_method());
    // The BIO reads the caller's string in place, so `tls` has to live only until the constructor
    // returns.
    BIO* cert_bio = BIO_new_mem_buf(tls->cert_pem.data(), static_cast<int>(tls->cert_pem.size()));
    BIO* key_bio = BIO_new_mem_buf(tls->key_pem.data(), static_cast<int>(tls->key_pem.size()));
    X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    if (!s.tls || !cert || !key || SSL_CTX_use_certificate(s.tls, cert) != 1 || SSL_CTX_use_PrivateKey(s.tls, key) != 1) {
      fail("test server TLS set-up");
    }
    // The context holds its own references to the certificate and key; these calls release only
    // the local ones.
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cert_bio);
    BIO_free(key_bio);
  }
  s.listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  s.stop_fd = eventfd(0, EFD_CLOEXEC);
  if (s.listen_fd < 0 || s.stop_fd < 0) fail("test server socket");
  // Zero-initialising leaves the port at 0, which lets the system choose a free one; getsockname
  // then reads back the choice.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(s.listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s.listen_fd, 64) != 0 ||
      getsockname(s.listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    fail("test server listen");
  }
  s.port = ntohs(addr.sin_port);
  // Started last, because the thread uses the handler, descriptors and TLS context without further
  // synchronisation.
  s.acceptor = std::thread([&s] { s.accept_loop(); });
}

TestServer::~TestServer() {
  State& s = *state_;
  const std::uint64_t one = 1;
  if (::write(s.stop_fd, &one, sizeof one) != sizeof one) std::abort();
  // Once the acceptor has ended, no descriptor or worker can be added, so the lists below are
  // complete.
  s.acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(s.mutex);
    // Wakes workers blocked in a read or write on a client that is still connected; without it the
    // joins could hang.
    for (const int fd : s.client_fds) ::shutdown(fd, SHUT_RDWR);
    workers.swap(s.workers);
  }
  // Joined without the mutex, since a worker may still need it to record its request.
  for (std::thread& t : workers) t.join();
  for (const int fd : s.client_fds) ::close(fd);
  ::close(s.listen_fd);
  ::close(s.stop_fd);
  if (s.tls) SSL_CTX_free(s.tls);
}

std::uint16_t TestServer::port() const { return state_->port; }
std::size_t TestServer::connections() const { return state_->connections.load(); }
std::vector<Request> TestServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// Holds the lock while building, so concurrent callers for one size share a single string. Entries
// are not removed or changed, which keeps returned references valid while the map exists.
const std::string& pattern_body(std::size_t size) {
  static std::mutex mutex;
  static std::map<std::size_t, std::unique_ptr<const std::string>> bodies;
  std::lock_guard lock(mutex);
  auto& slot = bodies[size];
  if (!slot) {
    auto b = std::make_unique<std::string>(size, '\0');
    for (std::size_t i = 0; i < size; ++i) (*b)[i] = static_cast<char>(pattern_byte(i));
    slot = std::move(b);
  }
  return *slot;
}

TestServer& full_size_download_server() {
  static TestServer server([](const Request&) {
    Response r;
    r.shared_body = &pattern_body(MAX_DOWNLOAD_BYTES);
    return r;
  });
  return server;
}

}  // namespace vtn::testing

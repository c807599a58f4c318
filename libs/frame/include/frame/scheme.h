// Custom URI schemes the program serves itself (such as a read-only folder of large files).
// Each is registered secure and CORS-enabled, answered asynchronously, possibly from a worker thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vtn::frame {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
  std::string uri;     // the whole address, e.g. "files://localhost/a%20b/c.bin?x=1"
  std::string path;    // its path as sent (not decoded), without the query: "/a%20b/c.bin"
  std::string method;  // "GET", "POST", ...
  Headers headers;

  // The first header of that name (compared without letter case).
  std::optional<std::string_view> header(std::string_view name) const;
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  Headers headers;
  // Bytes in memory, or a file that is streamed to the page without holding the window thread
  // (a file that cannot be opened turns the answer into a 404).
  std::variant<std::vector<std::uint8_t>, std::filesystem::path> body;

  static SchemeResponse not_found();
};

// Answers one scheme request, once, from any thread. Destroyed without an answer: a 500.
class SchemeResponder {
 public:
  using Sink = std::function<void(SchemeResponse)>;

  explicit SchemeResponder(Sink sink);
  SchemeResponder(SchemeResponder&& other) noexcept;
  SchemeResponder& operator=(SchemeResponder&& other) noexcept;
  SchemeResponder(const SchemeResponder&) = delete;
  SchemeResponder& operator=(const SchemeResponder&) = delete;
  ~SchemeResponder();

  void respond(SchemeResponse response);
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  Sink sink_;
};

// Called on the window thread for every request to the scheme; may hand the responder to a worker.
using SchemeHandler = std::function<void(const SchemeRequest& request, SchemeResponder responder)>;

}  // namespace vtn::frame

// Reading WebKit's scheme requests and answering them. Window thread only, except open_file_stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "frame/config.h"
#include "frame/scheme.h"
#include "responses.h"

namespace vtn::frame {

Headers request_headers(WebKitURISchemeRequest* request);

// The whole body (empty when there is none), refused when it grows past max_bytes.
std::expected<std::vector<std::uint8_t>, std::string> read_request_body(WebKitURISchemeRequest* request,
                                                                       std::size_t max_bytes);

// A file opened for streaming, from any thread: WebKit reads it asynchronously, so a large file never
// holds the window thread.
struct OpenedFile {
  GInputStream* stream = nullptr;  // owned
  gint64 size = -1;
};
std::expected<OpenedFile, std::string> open_file_stream(const std::filesystem::path& path);

// Bytes that live as long as the program, streamed from where they lie (never copied whole).
OpenedFile program_bytes_stream(std::span<const std::uint8_t> bytes);

// A stream over an asset reader. It is not pollable, so GIO runs its reads on its own worker threads: the
// window thread only passes the pieces on.
OpenedFile reader_stream(AssetReader reader, std::size_t size);

// One request waiting for its answer. Answered once, on the window thread.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* request);
  ~PendingRequest();
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  void finish(HttpResponse response);
  // Takes the stream.
  void finish_stream(int status, const std::string& content_type, const Headers& headers, OpenedFile file);

 private:
  WebKitURISchemeRequest* request_;
};

}  // namespace vtn::frame

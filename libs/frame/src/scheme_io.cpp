/*
 * Carries requests and answers between WebKit's GObject types and the frame's plain values.
 * request_headers and read_request_body copy a request out; PendingRequest holds the request until
 * it is answered through finish (bytes in memory) or finish_stream (an OpenedFile). Such streams
 * come from open_file_stream, reader_stream or program_bytes_stream, and each carries one
 * reference that finish_stream releases. Both ways of finishing meet in finish_with.
 */
#include "scheme_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_stream.h"
#include "text.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace vtn::frame {
namespace {

// Borrows the stream: the response takes its own reference, and the caller still has to drop the
// one it holds.
void finish_with(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Headers& headers,
                 GInputStream* stream, gint64 length) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), std::string(reason_phrase(status)).c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!content_type.empty()) {
    // WebKit takes the MIME type from here; the header keeps its parameters (charset) for the page.
    const std::string mime = content_type.substr(0, content_type.find(';'));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    soup_message_headers_replace(soup_headers, "Content-Type", content_type.c_str());
  }
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  // The response takes ownership of soup_headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void free_vector(gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }

// ---- a GInputStream over an AssetReader ----

struct ReaderStream {
  // The parent instance must stay the first member: GObject treats a pointer to this struct as a
  // pointer to its parent, and the casts below rely on that.
  GInputStream parent;
  AssetReader* reader;
};
struct ReaderStreamClass {
  GInputStreamClass parent_class;
};

// Generates reader_stream_object_get_type and the parent class pointer used in finalize, and
// expects the init and class_init functions below under exactly these names.
G_DEFINE_TYPE(ReaderStream, reader_stream_object, G_TYPE_INPUT_STREAM)

gssize reader_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  auto* self = reinterpret_cast<ReaderStream*>(stream);
  // Zero means end of stream to GIO, so a reader that returns 0 ends the body.
  if (!self->reader || count == 0) return 0;
  auto read = (*self->reader)(std::span<std::uint8_t>(static_cast<std::uint8_t*>(buffer), count));
  if (!read) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, read.error().c_str());
    return -1;
  }
  // Capped so that the count reported never exceeds the buffer GIO passed in.
  return static_cast<gssize>(std::min(*read, count));
}

void reader_stream_finalize(GObject* object) {
  auto* self = reinterpret_cast<ReaderStream*>(object);
  // The stream owns its reader. Whatever the reader captured is released here, when the last
  // reference goes, and then the parent class must finalize its own part.
  delete std::exchange(self->reader, nullptr);
  G_OBJECT_CLASS(reader_stream_object_parent_class)->finalize(object);
}

void reader_stream_object_class_init(ReaderStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = reader_stream_finalize;
  // Only the blocking read is supplied. GIO's default asynchronous read runs it on a worker
  // thread, so a reader must not touch GTK or WebKit.
  G_INPUT_STREAM_CLASS(klass)->read_fn = reader_stream_read;
}

void reader_stream_object_init(ReaderStream* self) { self->reader = nullptr; }

// The stream's length when it can seek (WebKit's in-memory bodies can), leaving it at the start.
std::optional<std::size_t> stream_size(GInputStream* stream) {
  if (!G_IS_SEEKABLE(stream) || !g_seekable_can_seek(G_SEEKABLE(stream))) return std::nullopt;
  GSeekable* seekable = G_SEEKABLE(stream);
  // Measures from the current position: a stream at 10 of 100 bytes gives 90 and is put back at
  // 10.
  const goffset start = g_seekable_tell(seekable);
  if (!g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) return std::nullopt;
  const goffset end = g_seekable_tell(seekable);
  if (!g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr) || end < start) return std::nullopt;
  return static_cast<std::size_t>(end - start);
}

}  // namespace

// Not a memory stream: that one is pollable, so WebKit would copy out a file of megabytes in one burst on the
// window thread; through a reader, the pieces are copied on GIO's threads and other work runs between them.
OpenedFile program_bytes_stream(std::span<const std::uint8_t> bytes) {
  // The lambda keeps a view, not a copy, so the bytes must outlive the stream. With 100 bytes and
  // a 64-byte buffer the reads return 64, 36 and then 0, which ends the stream.
  return reader_stream(
      [rest = bytes](std::span<std::uint8_t> out) mutable -> std::expected<std::size_t, std::string> {
        const std::size_t n = std::min(out.size(), rest.size());
        std::copy_n(rest.begin(), n, out.begin());
        rest = rest.subspan(n);
        return n;
      },
      bytes.size());
}

OpenedFile reader_stream(AssetReader reader, std::size_t size) {
  auto* stream = static_cast<ReaderStream*>(g_object_new(reader_stream_object_get_type(), nullptr));
  // Moved to the heap because GObject allocates the instance as raw memory and runs no C++
  // constructors or destructors on it.
  stream->reader = new AssetReader(std::move(reader));
  return {G_INPUT_STREAM(stream), static_cast<gint64>(size)};
}

Headers request_headers(WebKitURISchemeRequest* request) {
  Headers out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  // No headers gives an empty list. The names and values are copied, so the result does not depend
  // on the request staying alive.
  if (!headers) return out;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) out.emplace_back(name, value ? value : "");
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> read_request_body(WebKitURISchemeRequest* request,
                                                                       std::size_t max_bytes) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  // A request without a body is not an error: it gives an empty vector.
  if (!stream) return body;
  const std::string too_large = cat("the call's body is larger than the ", max_bytes, " byte limit");
  std::string error;
  // Read into one allocation of the right size where the stream tells it: growing by doubling would hold up to
  // three bodies at once while a large one is read.
  const auto size = stream_size(stream);
  // A known size over the limit is refused before anything is read or reserved. Failures are kept
  // in error instead of returned at once, so that every path reaches the close and unref below.
  if (size && *size > max_bytes) error = too_large;
  if (size && error.empty()) body.reserve(*size);
  // The body is already in this process (a memory or blob stream), so reading it here does not wait on I/O.
  std::vector<std::uint8_t> chunk(64 * 1024);
  while (error.empty()) {
    GError* gerror = nullptr;
    const gssize n = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, &gerror);
    if (n < 0) {
      error = cat("the call's body could not be read: ", gerror ? gerror->message : "unknown error");
      g_clear_error(&gerror);
    } else if (n == 0) {
      break;
    } else if (body.size() + static_cast<std::size_t>(n) > max_bytes) {
      // Also covers streams that could not tell their size. With a limit of 100000, a first read
      // of 65536 fits and a second of 34465 makes 100001, so it is refused without being stored.
      error = too_large;
    } else {
      body.insert(body.end(), chunk.begin(), chunk.begin() + n);
    }
  }
  g_input_stream_close(stream, nullptr, nullptr);
  // WebKit hands over a reference with the body stream, and this releases it.
  g_object_unref(stream);
  if (!error.empty()) return std::unexpected(std::move(error));
  return body;
}

std::expected<OpenedFile, std::string> open_file_stream(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(cat("cannot open ", path.string(), ": ", std::strerror(errno)));
  struct stat st {};
  // Asks the open descriptor, not the path, so type and size belong to the very file that will be
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(cat(path.string(), " is not a regular file"));
  }
  // The size is the one at opening and becomes the length announced to WebKit. The descriptor goes
  // to the stream and is not closed here.
  return OpenedFile{read_ahead_file_stream(fd), static_cast<gint64>(st.st_size)};
}

// Holds its own reference, so the request can be answered after WebKit's callback has returned. A
// null request_ means it was answered.
PendingRequest::PendingRequest(WebKitURISchemeRequest* request)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

// Reached without an answer only on the window thread: every other holder answers first.
PendingRequest::~PendingRequest() {
  if (request_) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "the request was dropped");
    webkit_uri_scheme_request_finish_error(request_, error);
    g_error_free(error);
    g_object_unref(request_);
  }
}

void PendingRequest::finish(HttpResponse response) {
  if (!request_) return;
  // The vector moves to the heap and GBytes frees it through free_vector, so the body is not
  // copied and lives as long as WebKit still reads from it.
  auto* body = new std::vector<std::uint8_t>(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_vector, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish_with(request_, response.status, response.content_type, response.headers, stream,
              static_cast<gint64>(g_bytes_get_size(bytes)));
  g_object_unref(stream);
  g_bytes_unref(bytes);
  // Clearing the member marks the request as answered: a second finish returns early and the
  // destructor does nothing.
  g_object_unref(std::exchange(request_, nullptr));
}

// Takes over the caller's reference to file.stream in every case. If the request was already
// answered, the stream is just released, so the caller must not unref it.
void PendingRequest::finish_stream(int status, const std::string& content_type, const Headers& headers,
                                   OpenedFile file) {
  if (request_) {
    finish_with(request_, status, content_type, headers, file.stream, file.size);
    g_object_unref(std::exchange(request_, nullptr));
  }
  if (file.stream) g_object_unref(file.stream);
}

}  // namespace vtn::frame

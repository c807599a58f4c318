// The read-ahead file stream as WebKit uses it: asynchronous reads of 8 KiB on a main loop until the end,
// and a stream dropped part-way.
#include "file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/scoped_temp_dir.h"

namespace vtn::frame {
namespace {

// The same size gives the same bytes on every run. Each value comes from its position: i = 1 gives
// 7919 >> 3 = 989, cut to 221 in one byte.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
  return bytes;
}

// The temporary ofstream is destroyed at the end of its statement, so the bytes are written out
// before the file is opened for reading. The result is -1 when that open fails; otherwise the
// descriptor is the caller's to pass on.
int open_written(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Reads a stream to its end as a chain: next() starts one read, on_read takes the result on the
// main loop and calls next() again, until 0 (the end) or a negative count (an error) quits the
// loop. It must not move or die while a read is pending, as GIO holds its address and fills
// buffer.
struct AsyncReader {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[8192];
  std::string error;

  static void on_read(GObject* source, GAsyncResult* result, gpointer self_ptr) {
    auto* self = static_cast<AsyncReader*>(self_ptr);
    GError* e = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &e);
    if (n < 0) {
      self->error = e ? e->message : "?";
      g_clear_error(&e);
    }
    if (n <= 0) {
      g_main_loop_quit(self->loop);
      return;
    }
    // Copied out before next(), which lets the following read overwrite buffer.
    self->got.insert(self->got.end(), self->buffer, self->buffer + n);
    self->next(G_INPUT_STREAM(source));
  }
  void next(GInputStream* stream) {
    g_input_stream_read_async(stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr, on_read, this);
  }
  ~AsyncReader() { g_main_loop_unref(loop); }
};

TEST(ReadAheadFileStream, GivesTheWholeFileToEightKibReadsOnAMainLoop) {
  platform::ScopedTempDir dir;
  // Nothing, a single byte, exactly one buffer, and a size well over 20 MiB that is no multiple of
  // the buffer.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{8192}, std::size_t{20} * 1024 * 1024 + 77}) {
    const auto bytes = pattern(size);
    const int fd = open_written(dir.path() / "model.bin", bytes);
    ASSERT_GE(fd, 0);
    GInputStream* stream = read_ahead_file_stream(fd);
    // GIO's default asynchronous read polls such a stream from the main loop; for others it hands
    // each read to a worker thread.
    ASSERT_TRUE(G_IS_POLLABLE_INPUT_STREAM(stream));
    EXPECT_TRUE(g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream)));

    AsyncReader reader;
    reader.next(stream);
    g_main_loop_run(reader.loop);
    EXPECT_EQ(reader.error, "") << size;
    EXPECT_EQ(reader.got.size(), size);
    EXPECT_TRUE(reader.got == bytes) << size;
    g_object_unref(stream);
  }
}

TEST(ReadAheadFileStream, BlockingReadsGiveTheSameAndADroppedStreamEndsItsReader) {
  platform::ScopedTempDir dir;
  const auto bytes = pattern(std::size_t{3} * 1024 * 1024 + 5);
  GInputStream* whole = read_ahead_file_stream(open_written(dir.path() / "a.bin", bytes));
  // The ten spare bytes make read_all go on to the end of the stream, so surplus bytes would show
  // in the comparison.
  std::vector<std::uint8_t> got(bytes.size() + 10);
  gsize n = 0;
  ASSERT_TRUE(g_input_stream_read_all(whole, got.data(), got.size(), &n, nullptr, nullptr));
  got.resize(n);
  EXPECT_TRUE(got == bytes);
  g_object_unref(whole);

  // Larger than the read-ahead, left after one read: its reader thread is waiting for room and must end.
  const auto big = pattern(kFileReadAheadBytes * 2);
  GInputStream* dropped = read_ahead_file_stream(open_written(dir.path() / "b.bin", big));
  std::uint8_t first[16];
  ASSERT_EQ(g_input_stream_read(dropped, first, sizeof first, nullptr, nullptr), 16);
  EXPECT_EQ(std::vector<std::uint8_t>(first, first + 16), std::vector<std::uint8_t>(big.begin(), big.begin() + 16));
  g_object_unref(dropped);
}

}  // namespace
}  // namespace vtn::frame

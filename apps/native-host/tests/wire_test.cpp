// Frames, request bodies, request keys, reply text and UTF-8 handling, without a vault.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "native-host/frame.h"
#include "native-host/reply.h"
#include "native-host/request.h"

namespace vtn::host {
namespace {

// A byte source that hands out its bytes `step` at a time, then reports the end (or an error).
FrameReader::ReadFn source(std::string bytes, std::size_t step, bool error_at_end = false) {
  // The position lives behind a shared pointer because the lambda is not mutable and so cannot
  // change its own captures; copies of it also advance together.
  auto pos = std::make_shared<std::size_t>(0);
  return [bytes = std::move(bytes), step, error_at_end, pos](char* buf, std::size_t len) -> std::ptrdiff_t {
    if (*pos == bytes.size()) return error_at_end ? -1 : 0;
    // Seven bytes with a step of 3 come out as 3, 3 and 1, given enough room in the caller's
    // buffer; each call after that reports the end again.
    const std::size_t n = std::min({len, step, bytes.size() - *pos});
    bytes.copy(buf, n, *pos);
    *pos += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

TEST(Frame, EncodesLengthLittleEndian) {
  // The explicit size of 7 keeps the zero bytes, at which a plain literal would be cut off. The
  // literal is split before "abc" because those letters are hex digits and would be read as part
  // of the \x00 escape.
  EXPECT_EQ(encode_frame("abc"), std::string("\x03\x00\x00\x00" "abc", 7));
  // 0x10203 is 66051 and has three different non-zero bytes, so a wrong byte order cannot pass
  // unnoticed.
  EXPECT_EQ(encode_frame(std::string(0x10203, 'x')).substr(0, 4), std::string("\x03\x02\x01\x00", 4));
  EXPECT_EQ(encode_frame(""), std::string(4, '\0'));
}

TEST(Frame, ReassemblesFramesWhateverTheReadSizes) {
  const std::string big(200000, 'b');  // larger than the reader's buffer
  const std::string input = encode_frame("{}") + encode_frame("") + encode_frame(big) + encode_frame("x");
  // Steps of 1 and 3 split the four-byte headers across reads, while the large ones let one read
  // carry several frames. The frames must come out the same each time, the empty one included,
  // which must not be mistaken for the end.
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{65536}, input.size()}) {
    SCOPED_TRACE(step);
    FrameReader reader(source(input, step));
    EXPECT_EQ(reader.next(), "{}");
    EXPECT_EQ(reader.next(), "");
    EXPECT_EQ(reader.next(), big);
    EXPECT_EQ(reader.next(), "x");
    EXPECT_EQ(reader.next(), std::unexpected(FrameEnd::EndOfInput));
  }
}

TEST(Frame, EndsOnShortInputErrorsAndOversizedLengths) {
  // The final flag chooses how the source ends once its bytes are gone, so the same cut-off body
  // is tried with a plain end and with a read error.
  struct Case {
    std::string input;
    bool error_at_end;
    FrameEnd end;
  };
  const std::vector<Case> cases{
      {"", false, FrameEnd::EndOfInput},
      {std::string("\x02\x00", 2), false, FrameEnd::EndOfInput},
      {std::string("\x05\x00\x00\x00" "ab", 6), false, FrameEnd::EndOfInput},
      {std::string("\x05\x00\x00\x00" "ab", 6), true, FrameEnd::ReadError},
      {std::string("\x01\x00\x00\x04", 4), false, FrameEnd::TooLarge},  // 64 MiB + 1
      {std::string("\xff\xff\xff\xff", 4), false, FrameEnd::TooLarge},
  };
  // Input that stops inside a header or body gives the same result as no input at all. The two
  // oversized cases hold only a header, so the length alone must decide them before the missing
  // body is noticed.
  for (const auto& c : cases) {
    FrameReader reader(source(c.input, 2, c.error_at_end));
    EXPECT_EQ(reader.next(), std::unexpected(c.end)) << ::testing::PrintToString(c.input);
  }
  // Exactly 64 MiB is a length that is read.
  std::string head("\x00\x00\x00\x04", 4);
  // The header is 0x04000000, or 67108864, one less than the smallest length refused above.
  FrameReader reader(source(head + std::string(kMaxFrameLen, ' '), 1 << 20));
  EXPECT_EQ(reader.next().value().size(), kMaxFrameLen);
}

// Sends a body through the parser and back to text, so one string comparison covers both the
// accepted value and the fallback object. Spaces between tokens disappear on the way.
std::string parsed(std::string_view body) { return reply_text(parse_request(body)); }

// For example, nested(2) is "[[]]", two levels deep.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(Request, AnythingButOneJsonValueIsTheEmptyObject) {
  // Some pairs mark a boundary. A repeated key keeps its last value, and a byte order mark is
  // refused before the value but kept inside a string. Depth 128 passes and 129 does not; an
  // object around 127 arrays also counts as 128. Bytes after a NUL are not ignored, and even a
  // lone trailing NUL spoils the body. The million open brackets check that deep input is turned
  // away without exhausting the stack.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"type":"ping"})", R"({"type":"ping"})"},
      {" \n{\"type\":\"ping\"}\t", R"({"type":"ping"})"},
      {"[1,\"a\"]", "[1,\"a\"]"},
      {"\"text\"", "\"text\""},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {"", "{}"},
      {"   ", "{}"},
      {"{\"type\":\"ping\"} {}", "{}"},
      {"{\"type\":", "{}"},
      {"{\"type\":\"\xC3\x28\"}", "{}"},
      {"\"\\ud800\"", "{}"},
      {"1e400", "{}"},
      {"{\"a\":1,}", "{}"},
      {"// comment\n{}", "{}"},
      {std::string("{\"type\":\"ping\"}\0junk", 20), "{}"},
      {std::string("{\"type\":\"ping\"}\0", 16), "{}"},
      {std::string("\0", 1), "{}"},
      {"\xEF\xBB\xBF{\"type\":\"ping\"}", "{}"},
      {"\"\xEF\xBB\xBF\"", "\"\xEF\xBB\xBF\""},
      {nested(128), nested(128)},
      {nested(129), "{}"},
      {"{\"a\":" + nested(127) + "}", "{\"a\":" + nested(127) + "}"},
      {"{\"a\":" + nested(128) + "}", "{}"},
      {std::string(1'000'000, '['), "{}"},
  };
  for (const auto& [body, want] : cases) {
    // The body is cut to 60 characters in the failure message because one case is a million long.
    EXPECT_EQ(parsed(body), want) << body.substr(0, 60);
  }
}

// A body of many small values would build far more than its own size; past the cap it reads as {}.
TEST(Request, MoreValuesThanTheCapReadAsTheEmptyObject) {
  // kMaxRequestValues values in all: the outer array and its elements.
  auto arrays = [](std::size_t inner, const char* element) {
    // Three elements of "0" give "[0,0,0]"; the first one gets no comma.
    std::string body = "[";
    for (std::size_t i = 0; i < inner; ++i) body.append(i ? "," : "").append(element);
    return body + "]";
  };
  // The outer array counts as one value, so one fewer element reaches the cap exactly and one more
  // goes past it. Empty arrays and plain numbers are both tried because each must count as one.
  EXPECT_EQ(parse_request(arrays(kMaxRequestValues - 1, "[]")).size(), kMaxRequestValues - 1);
  EXPECT_EQ(parsed(arrays(kMaxRequestValues, "[]")), "{}");
  EXPECT_EQ(parse_request(arrays(kMaxRequestValues - 1, "0")).size(), kMaxRequestValues - 1);
  EXPECT_EQ(parsed(arrays(kMaxRequestValues, "0")), "{}");
  // The whole request is dropped, not just the oversized member: the valid type is lost as well.
  EXPECT_EQ(parsed("{\"type\":\"ping\",\"pad\":" + arrays(kMaxRequestValues, "{}") + "}"), "{}");
  // A frame's worth of empty arrays.
  EXPECT_EQ(parsed(arrays((std::size_t{64} << 20) / 3, "[]")), "{}");
}

TEST(Request, KeysAreReadByTheirKind) {
  const Json req = parse_request(
      R"({"s":"x","n":5,"zero":0,"neg":-1,"frac":10.5,"exp":1e2,"txt":"12","big":18446744073709551615,)"
      R"("bigger":18446744073709551616,"t":true,"imax":9223372036854775807,"imin":-9223372036854775808,)"
      R"("over":9223372036854775808})");
  EXPECT_EQ(text_key(req, "s"), "x");
  EXPECT_EQ(text_key(req, "n"), "");
  EXPECT_EQ(text_key(req, "missing"), "");

  // Only whole, non-negative JSON integers that fit 64 bits count. 1e2 is refused although it
  // equals 100, since its notation makes it a floating-point number, and one past the unsigned
  // maximum is refused too.
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> counts{
      {"n", 5},           {"zero", 0},          {"neg", std::nullopt}, {"frac", std::nullopt},
      {"exp", std::nullopt}, {"txt", std::nullopt}, {"big", std::numeric_limits<std::uint64_t>::max()},
      {"bigger", std::nullopt}, {"t", std::nullopt}, {"missing", std::nullopt},
  };
  for (const auto& [key, want] : counts) EXPECT_EQ(count_key(req, key), want) << key;

  // Here a bad or missing value reads as 0, so callers cannot tell it from a real zero.
  // 9223372036854775808 is one above the signed maximum and gives 0, not a wrapped negative
  // number.
  const std::vector<std::pair<std::string, std::int64_t>> times{
      {"n", 5},
      {"neg", -1},
      {"frac", 0},
      {"txt", 0},
      {"imax", std::numeric_limits<std::int64_t>::max()},
      {"imin", std::numeric_limits<std::int64_t>::min()},
      {"over", 0},
      {"missing", 0},
  };
  for (const auto& [key, want] : times) EXPECT_EQ(time_key(req, key), want) << key;

  // Outside objects every key is absent.
  const Json arr = parse_request(R"([{"s":"x"}])");
  EXPECT_EQ(text_key(arr, "s"), "");
  // A bare number is a valid request body, so the key readers must cope with values that hold no
  // keys.
  EXPECT_EQ(count_key(parse_request("7"), "n"), std::nullopt);
}

TEST(Reply, CompactSortedAndNeverThrowingOnBadUtf8) {
  Json reply{{"ok", false}, {"locked", true}, {"error", "a\"b\\c\n\x01 é"}};
  // Keys come out sorted whatever order they were added in. Quotes, backslashes and control
  // characters are escaped, while é stays as plain UTF-8.
  EXPECT_EQ(reply_text(reply), "{\"error\":\"a\\\"b\\\\c\\n\\u0001 é\",\"locked\":true,\"ok\":false}");
  // Byte order, not alphabetical order ignoring case: "Z" < "a" < "é".
  EXPECT_EQ(reply_text(Json{{"é", 1}, {"a", 2}, {"Z", 3}}), "{\"Z\":3,\"a\":2,\"é\":1}");
  // The invalid byte 0xFF is replaced by U+FFFD, written EF BF BD in UTF-8, so a reply can still
  // be sent when some text in it is damaged.
  EXPECT_EQ(reply_text(Json{{"v", std::string("a\xff")}}), "{\"v\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace vtn::host

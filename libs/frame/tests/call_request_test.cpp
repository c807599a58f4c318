/*
 * Calls parse_call, command_name_of and uri_path with literal requests and compares what comes
 * back: a parsed call with its name, raw flag and body, or a rejection with a status and a JSON
 * text. Well-formed calls come first, then calls with the body check switched off through
 * parse_call's second argument, then a table of refusals. The table compares whole sentences, so a
 * change of wording in a refusal fails here too. No window takes part.
 */
#include "call_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vtn::frame {
namespace {

// Copies by length, so NUL bytes inside the view are kept.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A rejection's body is itself a JSON string, so it is decoded before comparing. A body that is
// not JSON, or is another JSON type, makes nlohmann throw and fails the test.
std::string rejection_text(const Reply& reply) {
  return nlohmann::json::parse(std::string(reply.body.begin(), reply.body.end())).get<std::string>();
}

TEST(ParseCall, TakesJsonObjectsAndRawBytes) {
  const auto json = parse_call({"POST", "ipc://localhost/greet", "application/json", bytes_of(R"({"name":"Ada"})")});
  ASSERT_TRUE(json) << rejection_text(json.error());
  EXPECT_EQ(json->name, "greet");
  EXPECT_FALSE(json->is_raw);
  EXPECT_EQ(json->body_text(), R"({"name":"Ada"})");

  // The length 3 keeps the leading NUL; from the bare literal the string would come out empty.
  // These bytes are not valid JSON, so the call passes only if raw bodies skip that check.
  const std::string raw_body("\x00\xff{", 3);
  // Method and media type match in any letter case, the parameter after the semicolon is ignored,
  // and the query is not part of the name.
  const auto raw = parse_call({"post", "ipc://localhost/upload?x=1", "Application/Octet-Stream; x=y", bytes_of(raw_body)});
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->name, "upload");
  EXPECT_TRUE(raw->is_raw);
  EXPECT_EQ(raw->body_text(), raw_body);

  // fetch() sends a string body as text/plain; it is still a JSON call.
  const auto text = parse_call({"POST", "ipc://localhost/a%5Fb", "text/plain;charset=UTF-8", bytes_of(" {} ")});
  ASSERT_TRUE(text);
  // %5F is an escaped underscore: the name is compared after decoding.
  EXPECT_EQ(text->name, "a_b");

  const auto no_type = parse_call({"POST", "ipc://localhost/x", std::nullopt, bytes_of("{}")});
  ASSERT_TRUE(no_type);
  EXPECT_FALSE(no_type->is_raw);

  // Zero bytes are a valid raw body, while an empty JSON body is refused.
  const auto empty_raw = parse_call({"POST", "ipc://localhost/x", "application/octet-stream", {}});
  ASSERT_TRUE(empty_raw);
  EXPECT_TRUE(empty_raw->body.empty());
}

// A program whose dispatcher answers malformed bodies itself gets them as they came.
TEST(ParseCall, UncheckedBodiesReachTheHandlerAsTheyCame) {
  // With the check on, each of these bodies gets a 400, as the table in the next test shows.
  for (const std::string_view body : {"", "  \n", "{\"name\":", "{} {}", "[1,2]", "\"Ada\""}) {
    const auto call = parse_call({"POST", "ipc://localhost/greet", "application/json", bytes_of(body)}, false);
    ASSERT_TRUE(call) << body;
    EXPECT_EQ(call->name, "greet");
    EXPECT_FALSE(call->is_raw);
    EXPECT_EQ(call->body_text(), body);
  }
  // Everything that is not about the body is still refused.
  EXPECT_EQ(parse_call({"GET", "ipc://localhost/greet", std::nullopt, {}}, false).error().status, 405);
  EXPECT_EQ(parse_call({"POST", "ipc://localhost/", "application/json", bytes_of("{}")}, false).error().status, 400);

  // A body the frame could not read goes on as unreadable, for the program to answer; with the check, 413.
  const std::string too_large = "the call's body is larger than the 16 byte limit";
  const auto unread = parse_call({"POST", "ipc://localhost/greet", "application/json", {}, too_large}, false);
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->unreadable_body, too_large);
  EXPECT_TRUE(unread->body.empty());
  // The body is empty here as well, yet the answer is 413 and not the 400 for a missing body: the
  // reason it could not be read takes precedence.
  const auto refused = parse_call({"POST", "ipc://localhost/greet", "application/json", {}, too_large});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, 413);
  EXPECT_EQ(rejection_text(refused.error()), too_large);
}

TEST(ParseCall, RefusesMalformedRequestsWithAClearText) {
  struct Case {
    const char* method;
    const char* uri;
    std::optional<std::string_view> content_type;
    std::string_view body;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {"POST", "ipc://localhost/greet", "application/json", "", 400,
       "the call to `greet` has no body: send a JSON object or raw bytes"},
      {"POST", "ipc://localhost/greet", "application/json", "  \n", 400,
       "the call to `greet` has no body: send a JSON object or raw bytes"},
      {"POST", "ipc://localhost/greet", "application/json", "{\"name\":", 400,
       "the call to `greet` has a body that is not valid JSON"},
      {"POST", "ipc://localhost/greet", "application/json", "{} {}", 400,
       "the call to `greet` has a body that is not valid JSON"},
      {"POST", "ipc://localhost/greet", "application/json", "[1,2]", 400,
       "the call to `greet` has a body that is not a JSON object"},
      {"POST", "ipc://localhost/greet", "application/json", "\"Ada\"", 400,
       "the call to `greet` has a body that is not a JSON object"},
      {"GET", "ipc://localhost/greet", std::nullopt, "", 405, "command `greet` must be called with POST"},
      {"POST", "ipc://localhost/", "application/json", "{}", 400, "the call names no command"},
      {"POST", "ipc://localhost", "application/json", "{}", 400, "command calls go to ipc://localhost/<command>"},
      {"POST", "ipc://elsewhere/greet", "application/json", "{}", 400, "command calls go to ipc://localhost/<command>"},
      {"POST", "ipc://localhost/a%00b", "application/json", "{}", 400, "the command name holds a NUL byte"},
  };
  for (const auto& c : cases) {
    const auto call = parse_call({c.method, c.uri, c.content_type, bytes_of(c.body)});
    // Must stop the test on failure: reading error() of a result that holds a value is undefined.
    ASSERT_FALSE(call) << c.uri << " " << c.body;
    EXPECT_EQ(call.error().status, c.status) << c.uri << " " << c.body;
    EXPECT_EQ(call.error().content_type, "application/json");
    EXPECT_EQ(rejection_text(call.error()), c.text) << c.uri << " " << c.body;
  }
}

TEST(CommandName, KeepsTheNameExactlyAsSent) {
  // Letter case and spaces count: "Greet" and "greet " are other commands, for the dispatcher to refuse.
  EXPECT_EQ(command_name_of("ipc://localhost/Greet").value(), "Greet");
  EXPECT_EQ(command_name_of("ipc://localhost/greet%20").value(), "greet ");
  // Scheme and host match in any letter case, and the fragment is cut off.
  EXPECT_EQ(command_name_of("IPC://LOCALHOST/greet#frag").value(), "greet");
  EXPECT_EQ(command_name_of("ipc://localhost/plugin%3Aupdater%7Ccheck").value(), "plugin:updater|check");
}

TEST(UriPath, CutsAuthorityAndQuery) {
  // The path stays percent-encoded, unlike the name from command_name_of: %20 is not turned into a
  // space.
  EXPECT_EQ(uri_path("files://localhost/a%20b/c.bin?x=1#y"), "/a%20b/c.bin");
  EXPECT_EQ(uri_path("files://localhost"), "");
  // The slash inside the query must not be taken for the start of a path.
  EXPECT_EQ(uri_path("files://localhost?q=/x"), "");
  EXPECT_EQ(uri_path("nonsense"), "");
}

}  // namespace
}  // namespace vtn::frame

// Reading a command's arguments from the call's JSON text in one pass: what is found, what is refused,
// and that it agrees with reading them from the whole parsed value.
#include "json_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test_env.h"
#include "command.h"

namespace vtn {
namespace {

using nlohmann::json;

CommandCall call_of(std::string_view body) { return make_command_call("c", Bytes(body.begin(), body.end()), false); }

// What one argument came to, as a short text: "missing", "text:<s>", "int:<n>", "bytes:<n,n>", "refused:<why>".
std::string outcome(const PickedArg& arg, ArgKind kind) {
  if (!arg.found) return "missing";
  if (kind == ArgKind::ByteArray) {
    if (!arg.bytes) return "refused:" + arg.bytes.error();
    std::string out = "bytes:";
    for (std::size_t i = 0; i < arg.bytes->size(); ++i) out += (i ? "," : "") + std::to_string((*arg.bytes)[i]);
    return out;
  }
  if (kind == ArgKind::Integer) {
    auto n = take_integer(arg.value);
    return n ? "int:" + std::to_string(*n) : "refused:" + n.error();
  }
  auto t = take_text(arg.value);
  return t ? "text:" + *t : "refused:" + t.error();
}

TEST(PickArgs, TakesOnlyTheTopLevelKeysAskedFor) {
  const std::vector<std::string_view> keys{"name", "n", "pdf"};
  const std::vector<ArgKind> kinds{ArgKind::Text, ArgKind::Integer, ArgKind::ByteArray};
  struct Case {
    std::string body;
    std::vector<std::string> want;  // for name, n, pdf
  } const cases[] = {
      {R"({"name":"Ada","n":-3,"pdf":[37,80,0,255]})", {"text:Ada", "int:-3", "bytes:37,80,0,255"}},
      {R"({"pdf":[],"n":9223372036854775807,"name":""})", {"text:", "int:9223372036854775807", "bytes:"}},
      // Unused keys, however large or deep, and the same names further down are not arguments.
      {R"({"x":{"name":"deep","n":1},"y":[[[{"pdf":[1]}]]],"name":"top"})", {"text:top", "missing", "missing"}},
      // The last of a repeated key counts.
      {R"({"name":"a","name":"b","pdf":[1,2],"pdf":[3]})", {"text:b", "missing", "bytes:3"}},
      {R"({"pdf":[1,2],"pdf":"no"})",
       {"missing", "missing",
        "refused:expected an array of integers from 0 to 255 or their base64 text, found a string that is not base64 "
        "text"}},
      // Bytes may come as their base64 text; only its canonical form is taken.
      {R"({"pdf":"JVAA/w==","name":"Ada"})", {"text:Ada", "missing", "bytes:37,80,0,255"}},
      {R"({"pdf":""})", {"missing", "missing", "bytes:"}},
      {R"({"pdf":"JVAA/w"})",
       {"missing", "missing",
        "refused:expected an array of integers from 0 to 255 or their base64 text, found a string that is not base64 "
        "text"}},
      // Not an object: nothing is found.
      {R"([{"name":"a"}])", {"missing", "missing", "missing"}},
      {R"("name")", {"missing", "missing", "missing"}},
      // Wrong kinds, told by kind only.
      {R"({"name":["Ada"],"n":1.5,"pdf":{"0":1}})",
       {"refused:expected a string, found an array",
        "refused:expected an integer from -9223372036854775808 to "
        "9223372036854775807, found a number with a fraction or exponent",
        "refused:expected an array of integers from 0 to 255, found an object"}},
      {R"({"name":{"a":[1,2]},"n":"12","pdf":null})",
       {"refused:expected a string, found an object",
        "refused:expected an integer from -9223372036854775808 to 9223372036854775807, found a string",
        "refused:expected an array of integers from 0 to 255, found null"}},
      {R"({"n":18446744073709551615})",
       {"missing",
        "refused:expected an integer from -9223372036854775808 to 9223372036854775807, found an integer above that "
        "range",
        "missing"}},
      // The first element that is not a byte is named by its index, whatever follows it.
      {R"({"pdf":[1,256,[]]})",
       {"missing", "missing",
        "refused:expected an integer from 0 to 255 at index 1, found an integer outside that "
        "range"}},
      {R"({"pdf":[0,-1]})",
       {"missing", "missing",
        "refused:expected an integer from 0 to 255 at index 1, found an integer outside that "
        "range"}},
      {R"({"pdf":[0,1,[2],3]})",
       {"missing", "missing", "refused:expected an integer from 0 to 255 at index 2, found an array"}},
      {R"({"pdf":[{"a":1}]})",
       {"missing", "missing", "refused:expected an integer from 0 to 255 at index 0, found an object"}},
      {R"({"pdf":[1.0]})",
       {"missing", "missing",
        "refused:expected an integer from 0 to 255 at index 0, found a number with a fraction or "
        "exponent"}},
      {R"({"pdf":["1"]})",
       {"missing", "missing", "refused:expected an integer from 0 to 255 at index 0, found a string"}},
  };
  for (const Case& c : cases) {
    const CommandCall call = call_of(c.body);
    const PickedArgs picked = pick_args(call, keys, kinds);
    EXPECT_TRUE(picked.unreadable.empty()) << c.body;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(outcome(picked.args[i], kinds[i]), c.want[i]) << c.body << " key " << keys[i];
    }
    // The whole parsed value gives the same.
    const PickedArgs from_tree = pick_args(CommandCall{"c", json::parse(c.body)}, keys, kinds);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(outcome(picked.args[i], kinds[i]), outcome(from_tree.args[i], kinds[i])) << c.body;
    }
  }
}

TEST(PickArgs, ABodyThatIsNotJsonAnywhereGivesNoArguments) {
  const std::vector<std::string_view> keys{"name"};
  const std::vector<ArgKind> kinds{ArgKind::Text};
  for (const std::string_view body : {R"({"name":"Ada")", R"({"name":"Ada"} x)", R"({"name":"Ada","x":[1,}])",
                                      R"({"name":"Ada"}{})", "{not json", "\xff"}) {
    const PickedArgs picked = pick_args(call_of(body), keys, kinds);
    EXPECT_EQ(picked.unreadable, "the call's body is not valid JSON") << body;
    EXPECT_FALSE(picked.args[0].found) << body;
  }
}

// The one pass reads a body as JSON exactly when nlohmann's parser does, with its particular rules.
TEST(PickArgs, ReadsABodyAsJsonExactlyWhenNlohmannDoes) {
  const std::vector<std::string_view> keys{"name"};
  const std::vector<ArgKind> kinds{ArgKind::Text};
  const std::string deep_open(200000, '[');
  const std::string deep = deep_open + std::string(200000, ']');
  const std::string bodies[] = {
      "{}", " {\"name\":\"x\"} \n", "\xEF\xBB\xBF{\"name\":1}", "\xEF\xBB{}", "[1,2,3]", "true", "nul", "-0", "01",
      "1.", "1e", "1e+2", "-", "1e400", "[1e400]", "123456789012345678901234567890", std::string("{\"a\":1}\0garbage", 15),
      std::string("[1]\0{", 5), std::string("{\"a\":\"b\0\"}", 11), "\"\\u0000\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"",
      "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\x\"", "\"\\u12\"", "\"\x01\"", "\"\x7f\"", "\"\xC3\xA9\"", "\"\xC0\x80\"",
      "\"\xE0\x80\x80\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF0\x9F\x98\x80\"", "\"\xFF\"", "\"abc",
      "[1,]", "{\"a\":1,}", "{,}", "{\"a\"}", "{\"a\" : [ true , false , null ] }", "[]]", "[[]", "{\"a\":1}}",
      "/*c*/{}", "{\"a\":1} {}", deep, deep_open,
  };
  for (const std::string& body : bodies) {
    const PickedArgs picked = pick_args(call_of(body), keys, kinds);
    const bool nlohmann_reads = !json::parse(body, nullptr, false).is_discarded();
    EXPECT_EQ(picked.unreadable.empty(), nlohmann_reads) << ::testing::PrintToString(body.substr(0, 40));
  }
}

// Through the dispatcher: a body the frame could not read is refused by the commands that read the body, and
// answered as usual by those that do not.
TEST(PickArgs, AnUnreadableBodyRefusesKeyedArgumentsOnly) {
  testing::TempDir dir;
  auto state = testing::make_state(dir.path());
  AppHandle app;
  app.desktop_dir = dir.path() / "Desktop";
  const CommandEnv env{state.get(), &app, {}};
  const std::string why = "the call's body is larger than the 536870912 byte limit";

  const auto lock = testing::call_command(env, make_command_call("lock_status", {}, false, why));
  ASSERT_TRUE(lock);
  EXPECT_EQ(*lock, CommandReply::json(R"({"has_passphrase":false,"unlocked":false})"));

  const auto save = testing::call_command(env, make_command_call("save_to_desktop", {}, false, why));
  ASSERT_TRUE(save);
  EXPECT_EQ(*save, CommandReply::reject("invalid args `bytes` for command `save_to_desktop`: " + why));
  EXPECT_FALSE(std::filesystem::exists(app.desktop_dir));

  // A body read through: the byte array goes straight into the file.
  const std::string body = R"({"unused":[{},{},[[]]],"bytes":[37,80,68,70],"filename":"a.pdf"})";
  const auto written =
      testing::call_command(env, make_command_call("save_to_desktop", Bytes(body.begin(), body.end()), false));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, CommandReply::json(json((app.desktop_dir / "a.pdf").string()).dump()));
  EXPECT_EQ(testing::read_file(app.desktop_dir / "a.pdf"), "%PDF");
}

}  // namespace
}  // namespace vtn

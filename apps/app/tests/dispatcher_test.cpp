// The argument and answer rules, through a table of probe commands whose bodies echo what they
// were given.
#include "dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "app_test_env.h"

namespace vtn {
namespace {

using nlohmann::json;
using testing::rejected;

std::string echo_text(const std::string& s) { return s; }
std::int64_t echo_integer(std::int64_t n) { return n; }
Bytes echo_bytes(Bytes b) { return b; }
// Same input as echo_bytes, but the RawBytes return type makes the dispatcher answer with raw
// bytes instead of a JSON array.
RawBytes echo_raw(Bytes b) { return RawBytes{std::move(b)}; }
void nothing() {}
std::expected<void, std::string> refuse() { return std::unexpected("the body says no"); }
// Takes the state first and then four keyed arguments, which makes it the probe for argument
// order. The sum proves that the number and the bytes both arrived: 2 filled and a two-byte pdf
// give 4. The total is taken but not used.
std::expected<std::int64_t, std::string> form(AppState&, const std::string&, std::int64_t filled, std::int64_t,
                                              Bytes pdf) {
  return filled + static_cast<std::int64_t>(pdf.size());
}
// The state comes second here, the reverse of form, so the two together show that arguments are
// taken in signature order.
std::string name_then_state(const std::string& name, AppState&) { return name; }
std::string folder(AppHandle& app, const std::string&) { return app.desktop_dir.string(); }
// Deliberately unsorted and with quotes in a name, to show that order is kept and text is escaped.
std::vector<Profile> records() { return {{"b", "Bea"}, {"a", "Ann \"A\""}}; }
// The byte 0xFF cannot occur in valid UTF-8, so rendering this as JSON has to deal with it.
std::string not_utf8() { return "bad \xFF byte"; }
std::int64_t throws() { throw std::runtime_error("secret detail"); }
std::string fetch(const std::string& url) { return "fetched " + url; }
void guarded(AppState&) {}

// Key names are given for the text, integer and byte parameters alone, in signature order; the
// state and the application handle get none. So form has five parameters but four keys.
constexpr CommandRow kProbe[] = {
    command<&echo_text>("echo_text", Lock::No, {"s"}),
    command<&echo_integer>("echo_integer", Lock::No, {"n"}),
    command<&echo_bytes>("echo_bytes", Lock::No, {"b"}),
    command<&echo_raw>("echo_raw", Lock::No, {"b"}),
    command<&nothing>("nothing", Lock::No),
    command<&refuse>("refuse", Lock::No),
    command<&form>("form", Lock::Yes, {"name", "fieldsFilled", "fieldsTotal", "pdf"}),
    command<&name_then_state>("name_then_state", Lock::No, {"name"}),
    command<&folder>("folder", Lock::No, {"x"}),
    command<&records>("records", Lock::No),
    command<&not_utf8>("not_utf8", Lock::No),
    command<&throws>("throws", Lock::No),
    network_command<&fetch>("fetch", {"url"}),
    command<&guarded>("guarded", Lock::Yes),
};

// Members are initialised in the order declared, and that order matters: make_state needs the path
// of dir, and env holds pointers to state and app. Destruction runs the other way, so the folder
// outlives the state.
class DispatcherTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::unique_ptr<AppState> state = testing::make_state(dir.path());
  AppHandle app{.desktop_dir = "/home/someone/Desktop"};
  CommandEnv env{state.get(), &app, {}};

  // Starts unlocked so that the Lock::Yes probes reach their bodies; a test about the lock turns
  // this off itself.
  void SetUp() override { state->unlocked->value = true; }

  // Collects the replies in a vector so that no answer and a double answer both fail, not just a
  // wrong one. It suits commands that answer before dispatch_with returns; fetch, which answers
  // from a task, is dispatched by hand below.
  CommandReply call(const std::string& name, decltype(CommandCall::args) args) {
    std::vector<CommandReply> answers;
    const bool known =
        dispatch_with(kProbe, env, CommandCall{name, std::move(args)}, [&](CommandReply r) { answers.push_back(r); });
    EXPECT_TRUE(known) << name;
    EXPECT_EQ(answers.size(), 1u) << name;
    // front() on an empty vector is undefined, so a missing answer yields a default reply after
    // the failed check.
    return answers.empty() ? CommandReply{} : answers.front();
  }
};

// The fixed start of an argument refusal; the reason follows the colon and the space.
std::string invalid(std::string_view key, std::string_view command) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

struct ArgCase {
  const char* command;
  const char* key;
  json value;
  std::string answer;  // the JSON answer, or empty when the value must be refused
};

TEST_F(DispatcherTest, TakesArgumentsOfEachKind) {
  // json::parse gives numbers the type they would have in a real request. 9223372036854775807 is
  // the largest signed 64-bit value and passes, one more is refused, and 3.0 and 3e0 are refused
  // although whole, because they parse as floating point.
  const ArgCase cases[] = {
      {"echo_text", "s", "x", "\"x\""},
      {"echo_text", "s", "  Gr\u00FC\u00DFe  ", "\"  Gr\u00FC\u00DFe  \""},
      {"echo_text", "s", "", "\"\""},
      {"echo_text", "s", nullptr, ""},
      {"echo_text", "s", 5, ""},
      {"echo_text", "s", json::array({"x"}), ""},
      {"echo_integer", "n", 3, "3"},
      {"echo_integer", "n", -1, "-1"},
      {"echo_integer", "n", json::parse("9223372036854775807"), "9223372036854775807"},
      {"echo_integer", "n", json::parse("-9223372036854775808"), "-9223372036854775808"},
      {"echo_integer", "n", json::parse("9223372036854775808"), ""},
      {"echo_integer", "n", json::parse("18446744073709551615"), ""},
      {"echo_integer", "n", 3.5, ""},
      {"echo_integer", "n", json::parse("3.0"), ""},
      {"echo_integer", "n", json::parse("3e0"), ""},
      {"echo_integer", "n", "3", ""},
      {"echo_integer", "n", nullptr, ""},
      {"echo_integer", "n", true, ""},
      {"echo_bytes", "b", json::array({0, 1, 255}), "[0,1,255]"},
      {"echo_bytes", "b", json::array(), "[]"},
      {"echo_bytes", "b", json::array({1, 256}), ""},
      {"echo_bytes", "b", json::array({-1}), ""},
      {"echo_bytes", "b", json::array({1.0}), ""},
      {"echo_bytes", "b", json::array({"1"}), ""},
      {"echo_bytes", "b", json::array({json::array({1})}), ""},
      {"echo_bytes", "b", json::array({nullptr}), ""},
      // bytes may come as their base64 text, and only as its canonical form
      {"echo_bytes", "b", "AAEC", "[0,1,2]"},
      {"echo_bytes", "b", "AAE", ""},
      {"echo_bytes", "b", "AA EC", ""},
      {"echo_bytes", "b", json::object({{"0", 1}}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " with " + c.value.dump());
    // An initializer list made up of pairs that start with a string becomes a JSON object, so this
    // builds a one-key object and not an array.
    const CommandReply reply = call(c.command, json{{c.key, c.value}});
    // An empty answer field can stand for refusal because no JSON answer is empty text: echoing an
    // empty string gives two quote characters.
    if (c.answer.empty()) {
      ASSERT_EQ(reply.kind, CommandReply::Kind::Reject);
      EXPECT_THAT(reply.text, ::testing::StartsWith(invalid(c.key, c.command)));
      EXPECT_GT(reply.text.size(), invalid(c.key, c.command).size()) << "the reason follows the colon";
    } else {
      EXPECT_EQ(reply, CommandReply::json(c.answer));
    }
  }
}

TEST_F(DispatcherTest, RefusalReasonsNameKindsNotValues) {
  // The reason says which kind of value was found and leaves out the value, so private input does
  // not end up in an error text. For bytes it adds the position, counted from zero: in [7, 300]
  // the bad element is at index 1.
  EXPECT_EQ(call("echo_text", json{{"s", 12345}}),
            rejected(invalid("s", "echo_text") + "expected a string, found an integer"));
  EXPECT_EQ(call("echo_integer", json{{"n", "12345"}}).text,
            invalid("n", "echo_integer") +
                "expected an integer from -9223372036854775808 to 9223372036854775807, found a string");
  EXPECT_EQ(
      call("echo_bytes", json{{"b", json::array({7, 300})}}).text,
      invalid("b", "echo_bytes") + "expected an integer from 0 to 255 at index 1, found an integer outside that range");
}

TEST_F(DispatcherTest, FirstFailingArgumentWins) {
  const json good = {{"name", "n"}, {"fieldsFilled", 2}, {"fieldsTotal", 5}, {"pdf", json::array({1, 2})}};
  EXPECT_EQ(call("form", good), CommandReply::json("4"));

  struct Case {
    const char* why;
    json args;
    CommandReply answer;
  };
  // Works on a copy, so good stays complete for the cases that follow.
  auto without = [&](std::initializer_list<const char*> keys) {
    json j = good;
    for (auto k : keys) j.erase(k);
    return j;
  };
  // Where several arguments are wrong, the earliest in the key order is the one reported. Keys
  // must match in letter case, a body that is an array counts as having no keys, and surplus keys
  // are ignored whatever they hold.
  const Case cases[] = {
      {"nothing at all", json::object(), rejected(invalid("name", "form") + "command form missing required key name")},
      {"fieldsFilled and pdf missing", without({"fieldsFilled", "pdf"}),
       rejected(invalid("fieldsFilled", "form") + "command form missing required key fieldsFilled")},
      {"pdf missing", without({"pdf"}), rejected(invalid("pdf", "form") + "command form missing required key pdf")},
      {"keys in another letter case", json{{"Name", "n"}, {"fieldsfilled", 2}},
       rejected(invalid("name", "form") + "command form missing required key name")},
      {"arguments not an object", json::array({"n", 2, 5, json::array()}),
       rejected(invalid("name", "form") + "command form missing required key name")},
      {"an extra key is ignored",
       [&] {
         json j = good;
         j["extra"] = json::object({{"deep", json::array()}});
         return j;
       }(),
       CommandReply::json("4")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("form", c.args), c.answer) << c.why;
  }
  // A fraction for fieldsFilled is reported even though pdf is missing too.
  json fraction = without({"pdf"});
  // A wrong kind and a missing key follow the same order: fieldsFilled comes before pdf, so its
  // fraction is met first.
  fraction["fieldsFilled"] = 3.5;
  EXPECT_THAT(call("form", fraction).text, ::testing::StartsWith(invalid("fieldsFilled", "form")));
}

TEST_F(DispatcherTest, ByteBodyIsRefusedForTheFirstKeyedArgument) {
  const Bytes body{1, 2, 3};
  // The state is present and needs no key, so the refusal names the first argument that does. The
  // two probes after this have no keys and run as usual.
  EXPECT_EQ(call("form", body), rejected(invalid("name", "form") +
                                         "command form expected a value for key name but the IPC call used a bytes "
                                         "payload"));
  EXPECT_EQ(call("nothing", body), CommandReply::null()) << "a command without keys does not look at the body";
  EXPECT_EQ(call("guarded", body), CommandReply::null());
}

TEST_F(DispatcherTest, MissingStateIsReportedInArgumentOrder) {
  env.state = nullptr;
  const std::string no_state =
      "state not managed for field `state` on command `form`. You must call `.manage()` before using this command";
  // With the state missing and no keys sent, both probes have two things wrong, and the signature
  // decides which one is told. Once name is supplied, name_then_state gets as far as the state and
  // reports that.
  EXPECT_EQ(call("form", json::object()), rejected(no_state)) << "state comes first for form";
  EXPECT_EQ(call("name_then_state", json::object()),
            rejected(invalid("name", "name_then_state") + "command name_then_state missing required key name"));
  EXPECT_THAT(call("name_then_state", json{{"name", "x"}}).text,
              ::testing::StartsWith("state not managed for field `state` on command `name_then_state`."));
}

TEST_F(DispatcherTest, LockIsCheckedAfterTheArgumentsAndBeforeTheBody) {
  state->unlocked->value = false;
  EXPECT_EQ(call("guarded", json::object()), rejected("locked \u2014 unlock the app first"));
  // Still locked, yet the missing name is what gets reported. With a complete set of arguments the
  // same command is stopped by the lock, so its body does not run.
  EXPECT_THAT(call("form", json::object()).text, ::testing::StartsWith(invalid("name", "form")));
  EXPECT_EQ(call("form", json{{"name", "n"}, {"fieldsFilled", 2}, {"fieldsTotal", 5}, {"pdf", json::array()}}),
            rejected("locked \u2014 unlock the app first"));
}

TEST_F(DispatcherTest, RendersEachResultKind) {
  // A void body answers the JSON text null, the same reply that CommandReply::null() builds in
  // other tests.
  EXPECT_EQ(call("nothing", json::object()), CommandReply::json("null"));
  EXPECT_EQ(call("refuse", json::object()), rejected("the body says no"));
  EXPECT_EQ(call("records", json::object()),
            CommandReply::json(R"([{"id":"b","name":"Bea"},{"id":"a","name":"Ann \"A\""}])"));
  EXPECT_EQ(call("echo_raw", json{{"b", json::array({0, 255, 7})}}), CommandReply::raw_bytes(Bytes{0, 255, 7}));
  EXPECT_EQ(call("echo_bytes", json{{"b", json::array({0, 255, 7})}}), CommandReply::json("[0,255,7]"));
  EXPECT_EQ(call("folder", json{{"x", ""}}), CommandReply::json("\"/home/someone/Desktop\""));
  // The bad byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD, and the rest of the text is
  // kept.
  EXPECT_EQ(call("not_utf8", json::object()), CommandReply::json("\"bad \xEF\xBF\xBD byte\""));
}

TEST_F(DispatcherTest, ABodyThatThrowsStillAnswersOnceWithoutItsDetail) {
  // The exception text "secret detail" must not reach the caller; the reply names just the
  // command.
  EXPECT_EQ(call("throws", json::object()), rejected("command throws failed unexpectedly"));
}

TEST_F(DispatcherTest, MissingApplicationHandleIsRefused) {
  env.app = nullptr;
  EXPECT_EQ(call("folder", json{{"x", ""}}).kind, CommandReply::Kind::Reject);
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  for (const char* name : {"Echo_text", "echo_text ", " echo_text", "echo_tex", "echo_text\n", "ECHO_TEXT", ""}) {
    // For an unknown name dispatch_with returns false and leaves the callback alone, so the caller
    // has to answer, for which command_not_found_text supplies the wording.
    bool answered = false;
    EXPECT_FALSE(
        dispatch_with(kProbe, env, CommandCall{name, json{{"s", "x"}}}, [&](CommandReply) { answered = true; }))
        << "[" << name << "]";
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(command_not_found_text("Echo_text"), "Command Echo_text not found");
}

TEST_F(DispatcherTest, CallsAreBuiltFromRequestBodies) {
  // Takes the route of a real request: the body becomes a CommandCall, which is then dispatched.
  // With raw set, the body stays bytes even if it happens to be JSON text.
  auto from_body = [&](const std::string& name, std::string_view body, bool raw) {
    CommandCall c = make_command_call(name, Bytes(body.begin(), body.end()), raw);
    EXPECT_EQ(c.name, name);
    return call(name, std::move(c.args));
  };
  EXPECT_EQ(from_body("echo_text", R"({"s":"x","t":[1]})", false), CommandReply::json("\"x\""));
  // An empty body counts as a call without arguments, not as broken JSON.
  EXPECT_EQ(from_body("echo_text", "", false),
            rejected(invalid("s", "echo_text") + "command echo_text missing required key s"));
  EXPECT_EQ(from_body("nothing", "", false), CommandReply::null());
  // Broken JSON is reported when the first key is looked up. A command without keys does not look,
  // so the next call with an unreadable body still answers null.
  EXPECT_EQ(from_body("echo_text", R"({"s":"x")", false),
            rejected(invalid("s", "echo_text") + "the call's body is not valid JSON"));
  EXPECT_EQ(from_body("nothing", "{not json", false), CommandReply::null());

  EXPECT_EQ(from_body("echo_text", R"({"s":"x"})", true),
            rejected(invalid("s", "echo_text") +
                     "command echo_text expected a value for key s but the IPC call used a bytes payload"));
  EXPECT_EQ(std::get<Bytes>(make_command_call("x", Bytes{'a', 'b'}, true).args), (Bytes{'a', 'b'}));
}

TEST_F(DispatcherTest, NetworkCommandsRunAsTasksAndAnswerFromThere) {
  std::vector<std::function<void()>> tasks;
  env.spawn_task = [&](std::function<void()> task) { tasks.push_back(std::move(task)); };
  state->unlocked->value = false;  // network commands work while locked
  std::vector<CommandReply> answers;
  ASSERT_TRUE(dispatch_with(kProbe, env, CommandCall{"fetch", json{{"url", "u"}}},
                            [&](CommandReply r) { answers.push_back(std::move(r)); }));
  EXPECT_TRUE(answers.empty()) << "nothing is done on the caller's thread";
  ASSERT_EQ(tasks.size(), 1u);
  // Runs the queued task by hand on the test's thread, which lets the test check the state before
  // and after it.
  tasks.front()();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers.front(), CommandReply::json("\"fetched u\""));

  // Dispatch reports success even though the body is unusable, because the name was found; the
  // refusal comes once the task has run.
  ASSERT_TRUE(dispatch_with(kProbe, env, CommandCall{"fetch", Bytes{1}},
                            [&](CommandReply r) { answers.push_back(std::move(r)); }));
  tasks.back()();
  EXPECT_THAT(answers.back().text, ::testing::StartsWith(invalid("url", "fetch"))) << "arguments are taken in the task";

  ASSERT_TRUE(dispatch_with(kProbe, env, CommandCall{"echo_text", json{{"s", "now"}}},
                            [&](CommandReply r) { answers.push_back(std::move(r)); }));
  // The two tasks are those of the two fetch calls, so echo_text added none.
  EXPECT_EQ(tasks.size(), 2u) << "synchronous commands never go to the task runner";
  EXPECT_EQ(answers.back(), CommandReply::json("\"now\""));
}

}  // namespace
}  // namespace vtn

// The network commands as the web interface calls them, against HTTP and HTTPS servers on
// 127.0.0.1. Every address is a *.test name that core-fetch's testing build connects there; the
// guard and the connect-time check are the program's own. The app stays locked throughout.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_test_env.h"
#include "core-crypto/seal.h"
#include "core-fetch/fetch.h"
#include "core-fetch/search.h"
#include "network_commands.h"
#include "support/test_server.h"

namespace vtn {
namespace {

using nlohmann::json;
using testing::rejected;
using testing::Request;
using testing::Response;
using testing::TestServer;

constexpr std::string_view kToken = "tok-0123456789abcdef";
constexpr std::string_view kStoreToken = "S3cr3tStoreToken0123456789abcdefS3cr3tStoreToken0123456789abcdef";
const std::string kFontPath = "/p/" + std::string(kStoreToken) + "/o/fonts/";
const std::string kVideo =
    "\x00\x00\x00\x18"
    "ftypmp42 guide video bytes";
const std::string kTtf = std::string("\x00\x01\x00\x00", 4) + "glyf tables";

const testing::TlsIdentity& tls() {
  static const testing::TlsIdentity id = testing::make_tls_identity({"*.example.test"});
  return id;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
CommandReply raw(std::string_view s) { return CommandReply::raw_bytes(bytes_of(s)); }

class NetworkCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    test_net_.http_port = http_.port();
    test_net_.https_port = https_.port();
    test_net_.ca_pem = tls().ca_pem;

    auto net = std::make_shared<Network>();
    net->asset_token = std::string(kToken);
    net->guide_video_url = "https://assets.example.test/app-assets/guide.mp4";
    net->guide_video_sha256 = sha256_hex(as_bytes(kVideo));
    net->font_store_prefix = "https://objects.example.test" + kFontPath;
    net->search_endpoint = "https://search.example.test";
    net->fetch_public_url = [this](std::string_view url) { return vtn::fetch_public_url(url, test_net_); };
    net->fetch_app_asset = [this](std::string_view url, std::string_view token, std::string_view origin) {
      return vtn::fetch_app_asset(url, token, origin, test_net_);
    };
    net->search_web = [this](std::string_view q, std::string_view endpoint) {
      return vtn::search_web(q, endpoint, test_net_);
    };
    app_.network = net;
    env_.app = &app_;
    env_.state = state_.get();
  }

  CommandReply call(const std::string& name, json args = json::object()) { return testing::run(env_, name, args); }

  std::vector<Request> requests() const {
    std::vector<Request> all = http_.requests();
    const std::vector<Request> secure = https_.requests();
    all.insert(all.end(), secure.begin(), secure.end());
    return all;
  }
  const std::filesystem::path& data_dir() const { return dir_.path(); }

  TestServer::Handler handler_ = [](const Request&) { return Response{.status = 404}; };
  TestServer http_{[this](const Request& r) { return handler_(r); }};
  TestServer https_{[this](const Request& r) { return handler_(r); }, &tls()};
  // Stands for a loopback service that no command may reach.
  TestServer trap_{[](const Request&) { return Response{.body = "trap"}; }};

  TestNetwork test_net_;
  testing::TempDir dir_;
  std::unique_ptr<AppState> state_ = testing::make_state(dir_.path());
  AppHandle app_;
  CommandEnv env_;
};

TEST_F(NetworkCommands, DownloadFormAnswersTheBytesOrTheFetchErrorText) {
  const std::string trap = std::to_string(trap_.port());
  handler_ = [trap](const Request& r) {
    if (r.target == "/form.pdf") return Response{.body = "%PDF-1.7 form"};
    if (r.target == "/big.pdf") return Response{.body = "x", .announced_length = MAX_DOWNLOAD_BYTES + 1};
    if (r.target == "/to-loopback") return testing::redirect(302, "http://127.0.0.1:" + trap + "/");
    return Response{.status = 404};
  };
  const std::string too_large = "the file is larger than the 26214400 byte limit";
  struct Case {
    json url;
    CommandReply want;
  } const cases[] = {
      {" \n https://files.example.test/form.pdf\t\u3000", raw("%PDF-1.7 form")},
      {"http://files.example.test/form.pdf", raw("%PDF-1.7 form")},
      {"https://files.example.test/missing.pdf", rejected("the download request failed")},
      {"https://files.example.test/big.pdf", rejected(too_large)},
      {"https://files.example.test/to-loopback", rejected("the download request failed")},
      {"http://127.0.0.1:" + trap + "/form.pdf", rejected("host is not allowed (private/loopback/link-local)")},
      {"http://2130706433:" + trap + "/", rejected("host is not allowed (private/loopback/link-local)")},
      {"ftp://files.example.test/form.pdf", rejected("not a valid http(s) URL")},
      {"not a url", rejected("not a valid http(s) URL")},
      {"", rejected("not a valid http(s) URL")},
      {42, rejected("invalid args `url` for command `download_form`: expected a string, found an integer")},
  };
  for (const Case& c : cases) EXPECT_EQ(call("download_form", {{"url", c.url}}), c.want) << c.url;
  EXPECT_EQ(trap_.connections(), 0u);
  EXPECT_EQ(call("download_form"),
            rejected("invalid args `url` for command `download_form`: command download_form missing required key url"));
}

TEST_F(NetworkCommands, GuideVideoIsVerifiedCachedAndServedFromTheCache) {
  handler_ = [](const Request& r) {
    return r.target == "/app-assets/guide.mp4" ? Response{.body = kVideo} : Response{.status = 404};
  };
  const std::filesystem::path cache = data_dir() / "guide.mp4";

  EXPECT_EQ(call("guide_video"), raw(kVideo));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].header("x-vtn-app"), std::string(kToken));
  EXPECT_EQ(requests()[0].header("origin"), "app://veltrane");
  EXPECT_EQ(testing::read_file(cache), kVideo);

  // A cache whose digest matches answers without the network.
  EXPECT_EQ(call("guide_video"), raw(kVideo));
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(NetworkCommands, AssetTokenStaysWithTheOriginAskedFor) {
  handler_ = [](const Request& r) {
    if (r.header("host") == "assets.example.test") return testing::redirect(302, "https://cdn.example.test/guide.mp4");
    return Response{.body = kVideo};
  };
  EXPECT_EQ(call("guide_video"), raw(kVideo));
  const std::vector<Request> seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("x-vtn-app"), std::string(kToken));
  EXPECT_EQ(seen[1].header("host"), "cdn.example.test");
  EXPECT_EQ(seen[1].header("x-vtn-app"), std::nullopt);
  EXPECT_EQ(seen[1].header("origin"), std::nullopt);
}

TEST_F(NetworkCommands, GuideVideoNeverCachesOrKeepsBytesOfAnotherDigest) {
  const std::filesystem::path cache = data_dir() / "guide.mp4";
  { std::ofstream(cache, std::ios::binary) << "stale video"; }
  // A changed cache and no server: the failure text, and the old file stays.
  handler_ = [](const Request&) { return Response{.status = 500}; };
  EXPECT_EQ(call("guide_video"), rejected("the download request failed"));
  EXPECT_EQ(testing::read_file(cache), "stale video");

  // A download with another digest is refused and written nowhere.
  handler_ = [](const Request&) { return Response{.body = "tampered video"}; };
  EXPECT_EQ(call("guide_video"), rejected("guide video failed its integrity check (pinned hash mismatch)"));
  EXPECT_EQ(testing::read_file(cache), "stale video");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir()), {}), 2)  // vault.db and guide.mp4
      << "no temporary file left behind";

  env_.state = nullptr;
  EXPECT_EQ(call("guide_video"),
            rejected("state not managed for field `state` on command `guide_video`. You must call `.manage()` before "
                     "using this command"));
}

TEST_F(NetworkCommands, FontNamesOutsideTheRuleAreRefusedBeforeAnyRequest) {
  const std::string long_name = "NotoSans" + std::string(53, 'A') + ".ttf";  // 65 bytes
  ASSERT_EQ(long_name.size(), 65u);
  struct Case {
    std::string name;
    bool valid;
  } const cases[] = {
      {"NotoSansArabic-Regular.ttf", true},
      {"NotoSansCJKjp-Regular.otf", true},
      {"NotoSans" + std::string(52, 'A') + ".ttf", true},  // 64 bytes
      {"", false},
      {long_name, false},
      {"Roboto-Regular.ttf", false},
      {"NotoSansArabic-Regular.woff2", false},
      {"NotoSans/../../vault.key.ttf", false},
      {"NotoSans\\Arabic.ttf", false},
      {"NotoSans Arabic.ttf", false},
      {"NotoSans..Arabic.ttf", false},
      {"NotoSansArabic.TTF", false},
      {"NotoSans%2F.ttf", false},
      {"NotoSansÄrabic.ttf", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_font_file_name(c.name), c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(call("script_font", {{"name", c.name}}), rejected("not a valid font name")) << c.name;
    }
  }
  EXPECT_TRUE(requests().empty());
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "fonts"));
}

TEST_F(NetworkCommands, ScriptFontIsFetchedFromTheStoreOnceAndCached) {
  handler_ = [](const Request& r) {
    return r.target == kFontPath + "NotoSansArabic-Regular.ttf" ? Response{.body = kTtf} : Response{.status = 404};
  };
  const json args = {{"name", "NotoSansArabic-Regular.ttf"}};
  EXPECT_EQ(call("script_font", args), raw(kTtf));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].header("host"), "objects.example.test");
  EXPECT_EQ(requests()[0].header("x-vtn-app"), std::string(kToken));
  EXPECT_EQ(testing::read_file(data_dir() / "fonts" / "NotoSansArabic-Regular.ttf"), kTtf);

  EXPECT_EQ(call("script_font", args), raw(kTtf));
  EXPECT_EQ(requests().size(), 1u);

  // An empty cache file counts as none, and so does one larger than any download could be.
  const std::filesystem::path cache = data_dir() / "fonts" / "NotoSansArabic-Regular.ttf";
  std::ofstream(cache, std::ios::trunc).close();
  EXPECT_EQ(call("script_font", args), raw(kTtf));
  EXPECT_EQ(requests().size(), 2u);
  std::filesystem::resize_file(cache, MAX_DOWNLOAD_BYTES + 1);
  EXPECT_EQ(call("script_font", args), raw(kTtf));
  EXPECT_EQ(requests().size(), 3u);
  EXPECT_EQ(testing::read_file(cache), kTtf);

  // A failure names no address: the store's address holds its token.
  EXPECT_EQ(call("script_font", {{"name", "NotoSansMissing.ttf"}}), rejected("the download request failed"));
}

TEST_F(NetworkCommands, OnlyFontSignaturesAreAnsweredAndCached) {
  struct Case {
    std::string body;
    bool font;
  } const cases[] = {
      {std::string("\x00\x01\x00\x00", 4), true},
      {"OTTO cff", true},
      {"true apple", true},
      {"ttcf collection", true},
      {"wOFF woff1", true},
      {"wOF2 woff2", false},
      {"OTT", false},
      {"", false},
      {"<html>not found</html>", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "NotoSansCase" + std::to_string(n++) + ".ttf";
    handler_ = [&c](const Request&) { return Response{.body = c.body}; };
    const CommandReply got = call("script_font", {{"name", name}});
    EXPECT_EQ(got, c.font ? raw(c.body) : rejected("the downloaded font file is not a font")) << name;
    EXPECT_EQ(std::filesystem::exists(data_dir() / "fonts" / name), c.font) << name;
  }
}

TEST_F(NetworkCommands, ScriptFontTakesTheSystemsInstalledFontBeforeTheStore) {
  // The system's font list as the lookup answers it: the file names it knows, mapped to files.
  const std::filesystem::path installed = data_dir() / "system";
  std::filesystem::create_directories(installed);
  const std::string kOtf = "OTTO installed cff";
  std::ofstream(installed / "NotoSansOriya-Regular.ttf", std::ios::binary) << kOtf;
  std::ofstream(installed / "NotoSansThai-Regular.ttf", std::ios::binary) << "<html>not a font</html>";
  std::vector<std::string> looked_up;
  app_.find_system_font = [&](std::string_view name) -> std::optional<std::filesystem::path> {
    looked_up.emplace_back(name);
    if (!std::filesystem::exists(installed / name)) return std::nullopt;
    return installed / name;
  };
  handler_ = [](const Request&) { return Response{.body = kTtf}; };

  // Installed: answered from the system, no request, nothing copied into the cache.
  EXPECT_EQ(call("script_font", {{"name", "NotoSansOriya-Regular.ttf"}}), raw(kOtf));
  EXPECT_TRUE(requests().empty());
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "fonts" / "NotoSansOriya-Regular.ttf"));

  // Installed but not a font, or not installed: the store, as before.
  EXPECT_EQ(call("script_font", {{"name", "NotoSansThai-Regular.ttf"}}), raw(kTtf));
  EXPECT_EQ(call("script_font", {{"name", "NotoSansSinhala-Regular.ttf"}}), raw(kTtf));
  EXPECT_EQ(requests().size(), 2u);

  // A cached file still comes first; a refused name is never looked up.
  looked_up.clear();
  EXPECT_EQ(call("script_font", {{"name", "NotoSansSinhala-Regular.ttf"}}), raw(kTtf));
  EXPECT_EQ(call("script_font", {{"name", "../NotoSansOriya-Regular.ttf"}}), rejected("not a valid font name"));
  EXPECT_TRUE(looked_up.empty());
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(NetworkCommands, ScriptFontOfflineAnswersAnInstalledFontAndOnlyThat) {
  const std::filesystem::path installed = data_dir() / "system";
  std::filesystem::create_directories(installed);
  std::ofstream(installed / "NotoSansDevanagari-Regular.ttf", std::ios::binary) << kTtf;
  app_.find_system_font = [&](std::string_view name) -> std::optional<std::filesystem::path> {
    if (name != "NotoSansDevanagari-Regular.ttf") return std::nullopt;
    return installed / name;
  };
  app_.network = nullptr;  // no settings, no store
  EXPECT_EQ(call("script_font", {{"name", "NotoSansDevanagari-Regular.ttf"}}), raw(kTtf));
  EXPECT_EQ(call("script_font", {{"name", "NotoSansArabic-Regular.ttf"}}), rejected("the download request failed"));
}

TEST_F(NetworkCommands, WebSearchSendsTheQueryAndAnswersResultRecords) {
  handler_ = [](const Request& r) {
    if (r.target == "/html/?q=w-9+%26+tax+forms") {
      return Response{.body =
                          "<a class=\"result__a\" href=\"https://irs.example/w9.pdf\">Form <b>W-9</b></a>\n"
                          "<a class=\"result__a\" href=\"//r.example/l/?uddg=https%3A%2F%2Ftax.example%2F\">Tax</a>\n"};
    }
    if (r.target == "/html/?q=nothing") return Response{.body = "<html>No results.</html>"};
    return Response{.status = 500};
  };
  EXPECT_EQ(call("web_search", {{"query", " w-9 & tax forms\n"}}),
            testing::ok_json(R"([{"title":"Form W-9","url":"https://irs.example/w9.pdf"},)"
                             R"({"title":"Tax","url":"https://tax.example/"}])"));
  EXPECT_EQ(call("web_search", {{"query", "nothing"}}), testing::ok_json("[]"));
  EXPECT_EQ(call("web_search", {{"query", "broken"}}), rejected("the download request failed"));
  const std::size_t made = requests().size();
  EXPECT_EQ(call("web_search", {{"query", " \t\u00a0"}}), testing::ok_json("[]"));
  EXPECT_EQ(requests().size(), made);
}

// Tasks answer from a worker, locked or not, and never wait for the vault's store.
TEST_F(NetworkCommands, RunAsTasksWithoutTheStoreLock) {
  handler_ = [](const Request&) { return Response{.body = kTtf}; };
  std::vector<std::thread> workers;
  env_.spawn_task = [&workers](std::function<void()> task) { workers.emplace_back(std::move(task)); };

  std::promise<CommandReply> answer;
  std::future<CommandReply> answered = answer.get_future();
  std::future_status status{};
  {
    std::scoped_lock held(state_->store_mutex);
    EXPECT_TRUE(dispatch_command(env_, CommandCall{"script_font", json{{"name", "NotoSansThai-Regular.ttf"}}},
                                 [&answer](CommandReply r) { answer.set_value(std::move(r)); }));
    // Bounded only so that a regression fails instead of hanging the suite.
    status = answered.wait_for(std::chrono::seconds(60));
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(workers.size(), 1u);
  ASSERT_EQ(status, std::future_status::ready);
  EXPECT_EQ(answered.get(), raw(kTtf));
}

}  // namespace
}  // namespace vtn

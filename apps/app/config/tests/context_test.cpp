// The compiled-in configuration: the policy, its composition with the build's digests, the window permissions
// and the updater key setting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "app-config/context.h"
#include "app-config/csp.h"
#include "app-config/settings.h"
#include "test_support.h"

namespace vtn {
namespace {

// The published policy text, with the model-file scheme added to connect-src.
constexpr std::string_view kExpectedPolicy =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'wasm-unsafe-eval' blob:; worker-src 'self' blob:; "
    "connect-src 'self' ipc: vtnmodel: http://ipc.localhost http://vtnmodel.localhost blob: data:";

// The policy of this build: the remote recognition-data origin, when the build has one, joins connect-src.
std::string expected_policy() {
  // Adding the origin at the very end puts it in connect-src only because that is the last
  // directive of kExpectedPolicy. If another directive is put after it, this helper has to insert
  // the origin instead.
  std::string policy{kExpectedPolicy};
  if (!OCR_DATA_REMOTE_ORIGIN.empty()) (policy += ' ') += OCR_DATA_REMOTE_ORIGIN;
  return policy;
}

TEST(Context, PolicyIsExact) {
  const auto context = generated_context();
  EXPECT_EQ(context.policy, expected_policy());
  std::string without_model_scheme{kExpectedPolicy};
  without_model_scheme.erase(without_model_scheme.find(" vtnmodel:"), 10);
  EXPECT_EQ(without_model_scheme.size(), 257U);
}

TEST(Context, TheRemoteRecognitionDataOriginJoinsConnectSrcOnly) {
  // A build without a remote prefix must have no origin either, and its policy is then the base
  // text unchanged. The checks further down need a real origin, so the test ends here in that
  // case.
  if (OCR_DATA_REMOTE_PREFIX.empty()) {
    EXPECT_EQ(OCR_DATA_REMOTE_ORIGIN, "");
    EXPECT_EQ(generated_context().policy, kExpectedPolicy);
    return;
  }
  // The origin is the prefix up to its path, and nothing of the path (which holds the access token) is in it.
  ASSERT_TRUE(OCR_DATA_REMOTE_PREFIX.starts_with(OCR_DATA_REMOTE_ORIGIN));
  // The character after the origin must be the slash that opens the path. This shows that the
  // origin is not cut short inside the host name; at() throws if the prefix ends there.
  EXPECT_EQ(OCR_DATA_REMOTE_PREFIX.at(OCR_DATA_REMOTE_ORIGIN.size()), '/');
  EXPECT_EQ(OCR_DATA_REMOTE_ORIGIN.find('/', std::string_view("https://").size()), std::string_view::npos);
  const std::string policy{generated_context().policy};
  std::size_t directives_with_origin = 0;
  std::size_t start = 0;
  // Walks the policy one directive at a time. For the last one find() gives npos, which min()
  // turns into the text's length; start then becomes length + 1 and the loop ends.
  while (start <= policy.size()) {
    const std::size_t end = std::min(policy.find(';', start), policy.size());
    const std::string directive = policy.substr(start, end - start);
    if (directive.find(OCR_DATA_REMOTE_ORIGIN) != std::string::npos) {
      ++directives_with_origin;
      // The split leaves the space that follows each semicolon at the front of the directive,
      // hence the leading space in the expected name.
      EXPECT_TRUE(directive.starts_with(" connect-src ")) << directive;
    }
    start = end + 1;
  }
  EXPECT_EQ(directives_with_origin, 1U);
}

TEST(Context, BuiltOnItsOwnThreadLikeStartUpDoes) {
  Context built{};
  // join() comes before the first read of built, so the write on the other thread is complete, and
  // the checks read the context after the thread that built it has ended.
  std::thread([&] { built = build_context_on_thread(); }).join();
  EXPECT_EQ(built.policy, expected_policy());
  EXPECT_EQ(built.main_window.label, "main");
  EXPECT_EQ(built.assets.data(), EMBEDDED_ASSETS.data());
}

// Builds the expected header by hand: the script files' digests first, then the page's inline
// ones, each with a space before it, placed right behind the last source of script-src. Comparing
// the whole text shows that no other directive changed.
TEST(Context, PageHeaderAddsEveryScriptDigestToScriptSrcOnly) {
  const auto context = generated_context();
  std::string digests;
  for (const auto d : context.digests.scripts) {
    (digests += ' ') += d;
  }
  for (const auto d : inline_script_digests(context.digests, "/index.html")) {
    (digests += ' ') += d;
  }
  // With no digests the expected header would equal the plain policy, and the test would say
  // nothing about where they are inserted.
  ASSERT_FALSE(context.digests.scripts.empty());
  std::string expected = expected_policy();
  const std::string_view script_src = "script-src 'self' 'wasm-unsafe-eval' blob:";
  expected.insert(expected.find(script_src) + script_src.size(), digests);
  EXPECT_EQ(content_security_policy(context, "/index.html"), expected);
}

struct ComposeCase {
  std::string_view policy;
  std::string_view page;
  std::string_view expected;
};

// Covers a page with an inline digest, a listed page without one, and a page that is not listed,
// which still gets the script digests. In the fourth case script-src comes first and has a space
// before its semicolon; that space is dropped, so only one stands between sources.
TEST(ComposePolicy, AppendsScriptAndPageDigestsToScriptSrc) {
  static constexpr std::array<std::string_view, 2> scripts{"'sha256-A'", "'sha256-B'"};
  static constexpr std::array<std::string_view, 1> inline_p{"'sha256-P'"};
  static constexpr std::array<PageDigests, 2> pages{{{"/p.html", inline_p}, {"/q.html", {}}}};
  const AssetDigests digests{scripts, pages};
  const std::array<ComposeCase, 6> cases{{
      {"default-src 'self'; script-src 'self'; img-src data:", "/p.html",
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B' 'sha256-P'; img-src data:"},
      {"default-src 'self'; script-src 'self'; img-src data:", "/q.html",
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; img-src data:"},
      {"default-src 'self'; script-src 'self'", "/unknown.html",
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'"},
      {"script-src 'self' ; img-src data:", "/p.html", "script-src 'self' 'sha256-A' 'sha256-B' 'sha256-P'; img-src data:"},
      // script-src-elem is another directive, and without script-src nothing is added.
      {"default-src 'self'; script-src-elem 'self'", "/p.html", "default-src 'self'; script-src-elem 'self'"},
      {"", "/p.html", ""},
  }};
  for (const auto& c : cases) {
    EXPECT_EQ(compose_policy(c.policy, digests, c.page), c.expected) << c.policy << " for " << c.page;
  }
}

TEST(ComposePolicy, OneTextForAllPagesHasEveryInlineDigestOnce) {
  static constexpr std::array<std::string_view, 1> scripts{"'sha256-A'"};
  static constexpr std::array<std::string_view, 2> inline_p{"'sha256-P'", "'sha256-S'"};
  static constexpr std::array<std::string_view, 2> inline_q{"'sha256-S'", "'sha256-Q'"};
  static constexpr std::array<PageDigests, 3> pages{{{"/p.html", inline_p}, {"/q.html", inline_q}, {"/r.html", {}}}};
  // Without a page argument the inline digests of all pages are joined in the order they are first
  // met. 'sha256-S' is on both /p.html and /q.html but appears once, giving A, P, S, Q, and
  // /r.html adds nothing.
  EXPECT_EQ(compose_policy("default-src 'self'; script-src 'self'", AssetDigests{scripts, pages}),
            "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-P' 'sha256-S' 'sha256-Q'");
}

struct PermissionCase {
  std::string_view window;
  std::string permission;
  bool granted;
};

// Grants match on the whole window label and the whole permission name. "mainx" gets nothing
// although it begins with "main", "other" does not share main's grants, and having
// core:window:default does not bring core:window:allow-close with it.
TEST(Context, MainWindowMayRestartButNotExit) {
  const auto context = generated_context();
  const std::array<PermissionCase, 8> cases{{
      {"main", command_permission("process", "restart"), true},
      {"main", command_permission("process", "exit"), false},
      {"main", command_permission("updater", "check"), true},
      {"main", command_permission("updater", "download_and_install"), true},
      {"main", "core:window:default", true},
      {"main", "core:window:allow-close", false},
      {"other", command_permission("process", "restart"), false},
      {"mainx", "core:window:default", false},
  }};
  for (const auto& c : cases) {
    EXPECT_EQ(window_has_permission(context, c.window, c.permission), c.granted) << c.window << " " << c.permission;
  }
  // Underscores in a command name become hyphens in its permission, which follows the module name
  // and "allow-".
  EXPECT_EQ(command_permission("updater", "download_and_install"), "updater:allow-download-and-install");
}

// The setting must be a minisign public-key file: a comment naming the key id, then "Ed", the id and the key.
TEST(Settings, UpdaterPublicKeyIsAMinisignPublicKeyFile) {
  // Decoded base64 is about three quarters of its input, so a buffer as long as the input has room
  // for it.
  std::vector<unsigned char> file(UPDATER_PUBLIC_KEY.size());
  const int n = EVP_DecodeBlock(file.data(), reinterpret_cast<const unsigned char*>(UPDATER_PUBLIC_KEY.data()),
                                static_cast<int>(UPDATER_PUBLIC_KEY.size()));
  // EVP_DecodeBlock returns -1 for malformed input, and n is used as a length on the next line.
  ASSERT_GT(n, 0);
  std::string text(file.begin(), file.begin() + n);
  text.erase(text.find_last_not_of('\0') + 1);  // base64 padding decodes to NULs
  const auto newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  const auto comment = text.substr(0, newline);
  // Takes the text between the first and the second newline. If there is no second one, the count
  // becomes very large and substr stops at the end of the text.
  const auto key_line = text.substr(newline + 1, text.find('\n', newline + 1) - newline - 1);
  EXPECT_TRUE(comment.starts_with("untrusted comment: ")) << comment;

  std::vector<unsigned char> key(key_line.size());
  const int key_len = EVP_DecodeBlock(key.data(), reinterpret_cast<const unsigned char*>(key_line.data()),
                                      static_cast<int>(key_line.size()));
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42. The check also keeps the indexes 0 to
  // 9 used below inside the decoded data.
  ASSERT_GE(key_len, 42);
  EXPECT_EQ(key[0], 'E');
  EXPECT_EQ(key[1], 'd');
  std::string key_id;
  // Id bytes 01 02 03 04 05 06 07 08 come out as "0807060504030201". Each byte gives two digits,
  // high half first, so 0x0A is written "0A" and keeps its zero.
  for (int i = 9; i >= 2; --i) {  // stored little-endian, shown most significant byte first
    constexpr std::string_view hex = "0123456789ABCDEF";
    key_id += hex[key[static_cast<std::size_t>(i)] >> 4];
    key_id += hex[key[static_cast<std::size_t>(i)] & 0xF];
  }
  EXPECT_TRUE(comment.ends_with(key_id)) << comment << " vs " << key_id;
  EXPECT_EQ(generated_context().updater.public_key, UPDATER_PUBLIC_KEY);
}

}  // namespace
}  // namespace vtn

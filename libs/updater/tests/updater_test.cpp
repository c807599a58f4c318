// The whole path against an update server on 127.0.0.1: check, download, verify, install.
#include "updater/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core-result/pass_on.h"
#include "disk_snapshot.h"
#include "error_printer.h"
#include "signer_fixture.h"
#include "support/loopback_server.h"
#include "support/tls_server.h"
#include "updater/page_json.h"

namespace vtn::updater {
namespace {

using testing::Answer;
using testing::snapshot;

// Written by SetUp and compared by expect_program_untouched, so a refused update must leave
// exactly this text.
constexpr std::string_view kOldProgram = "the installed program, version 1.0.6";

// Gives each test its own server, folder and installed program, while the key pairs are shared by
// the whole suite. A test usually publishes answers, creates an Updater from settings(), runs its
// steps and then looks at the folder and the request log, both of which start fresh for each test.
class UpdateServer : public ::testing::Test {
 protected:
  // Making keys runs an external program, so it happens once here and not in each SetUp.
  static void SetUpTestSuite() { signers_ = std::make_unique<testing::Signers>(); }
  static void TearDownTestSuite() { signers_.reset(); }

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use the keys
    // and the server without checking them again.
    ASSERT_TRUE(signers_->ready()) << signers_->error;
    ASSERT_TRUE(server_.listening());
    program_ = dir_ / "app";
    // The program starts with mode 0700, which differs from the 0755 expected after an install.
    testing::write_file(program_.string(), std::string(kOldProgram));
    ::chmod(program_.c_str(), 0700);
  }

  // Valid settings that tests copy and then bend in one respect. allow_loopback_http is on because
  // LoopbackServer speaks plain http.
  UpdaterSettings settings() const {
    return {.endpoint = server_.url("/download/latest.json"),
            .public_key = signers_->publisher->public_key_setting(),
            .current_version = "1.0.6",
            .platform = "linux-x86_64",
            .installed_program = program_,
            .limits = {.manifest_deadline = std::chrono::seconds(10), .download_deadline = std::chrono::seconds(20)},
            .allow_loopback_http = true};
  }

  static std::string signed_by_publisher(const std::string& content) {
    // The optional from sign() is dereferenced unchecked, so minisign has to succeed here.
    return testing::manifest_signature(*signers_->publisher->sign(content, "timestamp:1740823200\tfile:app"));
  }

  // Answers are kept by path, so a later call replaces the earlier manifest. The signature is
  // passed in separately from the url, which lets a test pair a file with a signature that does
  // not belong to it.
  void serve_manifest(std::string_view version, const std::string& url, const std::string& signature) {
    nlohmann::json m{{"version", version},
                     {"notes", "Faster fills."},
                     {"pub_date", "2025-03-01T10:00:00Z"},
                     {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    server_.answer("/download/latest.json", Answer::ok(m.dump()));
  }

  // Publishes `program` at /app-1.0.7 with a manifest for `version`.
  void publish(std::string_view version, const std::string& program) {
    // The signature is made over the same bytes that are served, so only the version decides
    // whether this update is offered.
    server_.answer("/app-1.0.7", Answer::ok(program));
    serve_manifest(version, server_.url("/app-1.0.7"), signed_by_publisher(program));
  }

  void expect_program_untouched(const std::map<std::string, testing::EntryState>& before) {
    EXPECT_EQ(testing::read_file(program_.string()), kOldProgram);
    // Covers the rest of the folder too, such as a partial download left beside the program.
    EXPECT_EQ(snapshot(dir_.path()), before);
  }

  // Static because SetUpTestSuite runs before any fixture object exists. Resetting the pointer at
  // the end of the suite also destroys the TempDir that holds the keys.
  static inline std::unique_ptr<testing::Signers> signers_;
  testing::LoopbackServer server_;
  testing::TempDir dir_;
  std::filesystem::path program_;
};

// The manifest is well formed and correctly signed, but its version equals current_version, so
// check() succeeds with an empty update.
TEST_F(UpdateServer, TheRunningVersionOffersNothing) {
  publish("1.0.6", testing::program_bytes("1.0.6"));
  auto updater = Updater::create(settings());
  ASSERT_TRUE(updater) << updater.error().message;
  const auto found = updater->check();
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_FALSE(found->update);
  // All four keys are present even without an update, with null for the missing values.
  EXPECT_EQ(check_json(*found), R"({"available":false,"version":null,"notes":null,"pub_date":null})");

  const auto before = snapshot(dir_.path());
  // A check that found nothing leaves nothing to download, so this has to fail without touching
  // the folder.
  const auto installed = updater->download_and_install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().code, UpdateErrc::NothingPending);
  EXPECT_EQ(installed.error().message, "there is no update to download — check first");
  expect_program_untouched(before);
  // The manifest was fetched once and /app-1.0.7 was not requested, neither by check() nor by the
  // refused install.
  EXPECT_EQ(server_.requests(), std::vector<std::string>{"/download/latest.json"});
}

TEST_F(UpdateServer, ANewerSignedVersionIsDownloadedVerifiedAndInstalled) {
  const std::string program = testing::program_bytes("1.0.7");
  publish("1.0.7", program);
  auto updater = Updater::create(settings());
  ASSERT_TRUE(updater) << updater.error().message;
  const auto found = updater->check();
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_TRUE(found->update);
  EXPECT_EQ(check_json(*found),
            R"({"available":true,"version":"1.0.7","notes":"Faster fills.","pub_date":"2025-03-01T10:00:00Z"})");

  std::vector<DownloadProgress> progress;
  // The callback stores each report, so the order and the final count can be examined after the
  // call.
  const auto installed = updater->download_and_install([&](const DownloadProgress& p) { progress.push_back(p); });
  ASSERT_TRUE(installed) << installed.error().message;

  EXPECT_EQ(testing::read_file(program_.string()), program);
  // The old file had 0700, so this shows that the new program does not simply inherit the old
  // mode.
  EXPECT_EQ(testing::permission_bits(program_), 0755U);
  // One entry means that the program is alone in its folder and no temporary file is left behind.
  EXPECT_EQ(snapshot(dir_.path()).size(), 1U);
  ASSERT_FALSE(progress.empty());
  // Each report must be strictly larger than the one before. A single report passes too, as the
  // loop then has nothing to compare.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].downloaded, progress[i - 1].downloaded);
  // program_bytes("1.0.7") is 7 + 9 + 5 + 3000 = 3021 bytes, so the last report must read
  // {"downloaded":3021,"total":3021}.
  EXPECT_EQ(progress.back().downloaded, program.size());
  EXPECT_EQ(progress.back().total, program.size());
  EXPECT_EQ(progress_json(progress.back()),
            R"({"downloaded":)" + std::to_string(program.size()) + R"(,"total":)" + std::to_string(program.size()) + "}");

  // Installed once: a second install has nothing to act on.
  const auto again = updater->install();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, UpdateErrc::NothingPending);
}

TEST_F(UpdateServer, DownloadAndInstallAreSeparateSteps) {
  const std::string program = testing::program_bytes("1.0.7");
  // Through a redirect, as to a mirror.
  server_.answer("/latest-app", Answer::redirect("/app-1.0.7"));
  // The manifest names /latest-app, and its signature covers the bytes served here, at the end of
  // the redirect.
  server_.answer("/app-1.0.7", Answer::ok(program));
  serve_manifest("1.0.7", server_.url("/latest-app"), signed_by_publisher(program));
  auto updater = Updater::create(settings());
  ASSERT_TRUE(updater) << updater.error().message;

  // Nothing has been checked or downloaded yet, so install() must refuse. Its message differs from
  // the one download_and_install() gives when no update is pending.
  const auto early = updater->install();
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message, "there is no downloaded update to install");
  ASSERT_TRUE(updater->check());
  const auto downloaded = updater->download();
  ASSERT_TRUE(downloaded) << downloaded.error().message;
  EXPECT_EQ(download_json(*downloaded), R"({"version":"1.0.7","size":)" + std::to_string(program.size()) + "}");
  // The verified update is held apart from the installed program until install() is called.
  EXPECT_EQ(testing::read_file(program_.string()), kOldProgram);  // downloading installs nothing

  const auto installed = updater->install();
  ASSERT_TRUE(installed) << installed.error().message;
  EXPECT_EQ(testing::read_file(program_.string()), program);
}

// Every way an update can be bad: each one answers an error and the installed program stays as it was.
TEST_F(UpdateServer, BadUpdatesChangeNothingOnDisk) {
  const std::string program = testing::program_bytes("1.0.7");
  // Differs from program only in its marker, yet a signature over it must not verify for program.
  const std::string other_program = testing::program_bytes("something else");
  struct Case {
    std::string_view name;
    std::function<void()> serve;
    UpdateErrc expected;
    std::string_view message;  // empty: not compared
  };
  // The lambdas run later, one by one in the loop below, and capture by reference, so program and
  // other_program must outlive the table. The server is shared by all cases and keeps earlier
  // answers; each case therefore sets the manifest itself, along with any other path whose answer
  // matters to it.
  const std::vector<Case> cases{
      {"signature of other content",
       [&] {
         // The right key signed the wrong bytes, so the key matches and the check fails on the
         // file itself.
         server_.answer("/app-1.0.7", Answer::ok(program));
         serve_manifest("1.0.7", server_.url("/app-1.0.7"), signed_by_publisher(other_program));
       },
       UpdateErrc::VerificationFailed, "the update's signature does not verify: the file"},
      {"signed by another key",
       [&] {
         // Here the signature fits the program, but it comes from a key other than the configured
         // one. That is reported as KeyMismatch, not as a failed verification.
         server_.answer("/app-1.0.7", Answer::ok(program));
         serve_manifest("1.0.7", server_.url("/app-1.0.7"),
                        testing::manifest_signature(*signers_->stranger->sign(program, "file:app")));
       },
       UpdateErrc::KeyMismatch, ""},
      {"manifest is not JSON",
       [&] { server_.answer("/download/latest.json", Answer::ok("<html>maintenance</html>")); },
       UpdateErrc::MalformedManifest, "the update manifest is malformed: not valid JSON"},
      {"manifest without our platform",
       [&] {
         // The JSON is valid and the version is newer, so the only thing missing is the entry for
         // linux-x86_64.
         server_.answer("/download/latest.json",
                        Answer::ok(R"({"version":"1.0.7","platforms":{"darwin-aarch64":{"url":"https://x/y","signature":"eA=="}}})"));
       },
       UpdateErrc::NoPlatformEntry, "the update manifest offers version 1.0.7 but has no entry for linux-x86_64"},
      {"manifest with a url of the wrong type",
       [&] {
         // The message has to name the full path of the offending field, here
         // platforms.linux-x86_64.url.
         server_.answer("/download/latest.json",
                        Answer::ok(R"({"version":"1.0.7","platforms":{"linux-x86_64":{"url":7,"signature":"eA=="}}})"));
       },
       UpdateErrc::MalformedManifest, "the update manifest is malformed: platforms.linux-x86_64.url is not a string"},
      {"signature field that is not base64",
       [&] { serve_manifest("1.0.7", server_.url("/app-1.0.7"), "untrusted comment: x"); }, UpdateErrc::BadSignature,
       "the update's signature is malformed: it is not base64 text"},
      {"download over plain http to another host",
       [&] { serve_manifest("1.0.7", "http://updates.example.com/app", signed_by_publisher(program)); },
       UpdateErrc::InsecureAddress, "the update address does not use https"},
      {"redirect to plain http on another host",
       [&] {
         // The manifest's own url is acceptable, so this case shows that the address rule also
         // applies to the target of a redirect.
         server_.answer("/app-1.0.7", Answer::redirect("http://mirror.example.com/app"));
         serve_manifest("1.0.7", server_.url("/app-1.0.7"), signed_by_publisher(program));
       },
       UpdateErrc::InsecureAddress, "the update address does not use https"},
      {"https to a server that does not speak TLS",
       [&] {
         // LoopbackServer closes a connection whose first bytes are not "GET ", so the TLS
         // handshake cannot complete. The message is left empty and only the code is compared.
         serve_manifest("1.0.7", "https://127.0.0.1:" + std::to_string(server_.port()) + "/app-1.0.7",
                        signed_by_publisher(program));
       },
       UpdateErrc::Network, ""},
      {"program missing on the server",
       [&] { serve_manifest("1.0.7", server_.url("/no-such-file"), signed_by_publisher(program)); },
       UpdateErrc::HttpStatus, "the update server answered HTTP 404 for the update"},
      {"manifest server error",
       [&] { server_.answer("/download/latest.json", Answer::error(500, "oops")); }, UpdateErrc::HttpStatus,
       "the update server answered HTTP 500 for the update manifest"},
      {"announced size over the cap",
       [&] {
         // 1 << 20 is 1048576, above the 65536 cap, while the body itself has only 3021 bytes. The
         // refusal therefore rests on the announced length.
         server_.answer("/app-1.0.7", Answer::ok(program).announcing(1 << 20));
         serve_manifest("1.0.7", server_.url("/app-1.0.7"), signed_by_publisher(program));
       },
       UpdateErrc::TooLarge, "the update is larger than the 65536 byte limit"},
      {"streamed size over the cap",
       [&] {
         // The size is 7 + 9 + 70000 + 3000 = 73016 bytes. With no Content-Length to judge by, the
         // cap can only be noticed by counting bytes as they arrive.
         const std::string big = testing::program_bytes(std::string(70000, 'x'));
         server_.answer("/app-1.0.7", Answer::ok(big).without_length());
         serve_manifest("1.0.7", server_.url("/app-1.0.7"), signed_by_publisher(big));
       },
       UpdateErrc::TooLarge, "the update is larger than the 65536 byte limit"},
      {"manifest over its cap",
       [&] { server_.answer("/download/latest.json", Answer::ok(std::string(5000, ' ') + "{}")); }, UpdateErrc::TooLarge,
       "the update manifest is larger than the 4096 byte limit"},
  };

  UpdaterSettings s = settings();
  // Small caps keep the oversized cases cheap: 65536 still admits the 3021 byte program, and 4096
  // is below the 5002 byte manifest of the last case.
  s.limits.max_update_bytes = 65536;
  s.limits.max_manifest_bytes = 4096;
  // Taken once before the loop, so each case is compared with the untouched starting state and not
  // with what the previous case left.
  const auto before = snapshot(dir_.path());
  for (const auto& c : cases) {
    c.serve();
    // A new Updater for each case, so no pending update carries over from the one before.
    auto updater = Updater::create(s);
    ASSERT_TRUE(updater) << updater.error().message;
    // A default std::expected<void, ...> holds success, so a case passes only if one of the
    // branches below puts an error into it.
    std::expected<void, UpdateError> result;
    // Manifest faults already show in check(), the others in the download. Both end up in result,
    // so the table need not say which step fails.
    if (auto found = updater->check(); !found) {
      result = pass_on(found);
    } else {
      result = updater->download_and_install();
    }
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.expected) << c.name << ": " << result.error().message;
    if (!c.message.empty()) {
      EXPECT_EQ(result.error().message, c.message) << c.name;
    }
    expect_program_untouched(before);
  }
}

// A server that stops sending is given up at the deadline.
TEST_F(UpdateServer, AStalledDownloadEndsAtTheDeadline) {
  const std::string program = testing::program_bytes("1.0.7");
  // The head still announces 3021 bytes, so the client has reason to wait for a body that does not
  // come.
  server_.answer("/app-1.0.7", Answer::ok(program).stalling());
  serve_manifest("1.0.7", server_.url("/app-1.0.7"), signed_by_publisher(program));
  UpdaterSettings s = settings();
  // Only the download limit is shortened; the manifest keeps its 10 seconds, so a slow start is
  // not mistaken for the stall.
  s.limits.download_deadline = std::chrono::milliseconds(300);
  auto updater = Updater::create(s);
  ASSERT_TRUE(updater) << updater.error().message;
  const auto before = snapshot(dir_.path());
  // Has to come before the download: once the server stalls, its single thread answers nothing
  // more until the fixture is destroyed.
  ASSERT_TRUE(updater->check());
  const auto result = updater->download_and_install();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, UpdateErrc::Network) << result.error().message;
  expect_program_untouched(before);
}

TEST_F(UpdateServer, OneOperationAtATime) {
  const std::string program = testing::program_bytes("1.0.7");
  publish("1.0.7", program);
  auto updater = Updater::create(settings());
  ASSERT_TRUE(updater) << updater.error().message;
  ASSERT_TRUE(updater->check());
  // The outer optional tells whether the callback ran at all, the inner expected what check()
  // answered.
  std::optional<std::expected<CheckResult, UpdateError>> during;
  const auto downloaded = updater->download([&](const DownloadProgress&) {
    // Calls back into the same Updater while its download is still running, on the first progress
    // report only.
    if (!during) during = updater->check();
  });
  ASSERT_TRUE(downloaded) << downloaded.error().message;
  // Needs both a callback that ran and a check() that failed; a download without any report would
  // fail here too.
  ASSERT_TRUE(during && !*during);
  EXPECT_EQ(during->error().code, UpdateErrc::Busy);
  EXPECT_EQ(during->error().message, "an update is already in progress");
  EXPECT_TRUE(updater->check());  // free again afterwards
}

// Certificates are checked: a server whose certificate nobody vouches for gets no request.
TEST_F(UpdateServer, AnUntrustedCertificateIsRefused) {
  testing::SelfSignedTlsServer tls;
  ASSERT_TRUE(tls.listening());
  UpdaterSettings s = settings();
  s.endpoint = "https://127.0.0.1:" + std::to_string(tls.port()) + "/download/latest.json";
  // The address is https, so the exception for plain http on loopback is switched off and plays no
  // part in the result.
  s.allow_loopback_http = false;
  auto updater = Updater::create(s);
  ASSERT_TRUE(updater) << updater.error().message;
  const auto found = updater->check();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().code, UpdateErrc::Network) << found.error().message;
  // Only the start of the message is compared; the part after the colon is printed if the test
  // fails.
  EXPECT_TRUE(found.error().message.starts_with("could not download the update manifest: ")) << found.error().message;
  // Zero shows that the client broke off before it sent a request, and did not merely discard the
  // answer.
  EXPECT_EQ(tls.requests_served(), 0);
}

TEST_F(UpdateServer, SettingsAreCheckedUpFront) {
  struct Case {
    std::string_view name;
    std::function<void(UpdaterSettings&)> change;
    UpdateErrc expected;
  };
  const std::vector<Case> cases{
      {"http endpoint without the test switch", [](UpdaterSettings& s) { s.allow_loopback_http = false; },
       UpdateErrc::InsecureAddress},
      {"http endpoint on another host",
       [](UpdaterSettings& s) { s.endpoint = "http://updates.example.com/download/latest.json"; },
       UpdateErrc::InsecureAddress},
      {"endpoint that is not a URL", [](UpdaterSettings& s) { s.endpoint = "latest.json"; }, UpdateErrc::InvalidSetting},
      {"current version that is not semantic", [](UpdaterSettings& s) { s.current_version = "1.0"; },
       UpdateErrc::InvalidSetting},
      {"empty platform", [](UpdaterSettings& s) { s.platform.clear(); }, UpdateErrc::InvalidSetting},
      {"relative program path", [](UpdaterSettings& s) { s.installed_program = "app"; }, UpdateErrc::InvalidSetting},
      {"public key of the wrong size", [](UpdaterSettings& s) { s.public_key = "RWQ="; }, UpdateErrc::BadPublicKey},
  };
  for (const auto& c : cases) {
    // Each case starts again from valid settings, so the one change is the only reason create()
    // can refuse.
    UpdaterSettings s = settings();
    c.change(s);
    const auto updater = Updater::create(s);
    ASSERT_FALSE(updater) << c.name;
    EXPECT_EQ(updater.error().code, c.expected) << c.name << ": " << updater.error().message;
  }
  // The settings are judged without asking the server: none of the refused configurations led to a
  // request.
  EXPECT_TRUE(server_.requests().empty());
  // https needs no switch.
  UpdaterSettings https = settings();
  https.endpoint = "https://updates.example.com/download/latest.json";
  https.allow_loopback_http = false;
  EXPECT_TRUE(Updater::create(https));
}

}  // namespace
}  // namespace vtn::updater

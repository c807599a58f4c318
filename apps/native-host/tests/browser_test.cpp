// A real Chromium talks to the real orvanta-host through native messaging: a test extension connects to
// com.orvanta.host, exchanges three messages and posts what it got to a listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion-registration/registration.h"
#include "core-crypto/bytes.h"
#include "core-crypto/seal.h"
#include "platform/files.h"
#include "support/host_sandbox.h"

namespace vtn::host::testing {
namespace {

using Json = nlohmann::json;

// The first path this process may execute wins. An empty result makes the test skip itself instead
// of failing.
std::optional<std::string> find_chromium() {
  for (const char* p : {"/usr/lib/chromium/chromium", "/usr/bin/chromium"}) {
    if (::access(p, X_OK) == 0) return std::string(p);
  }
  return std::nullopt;
}

// An extension key pair made for this run: the public key goes into the extension's manifest, and the
// extension id follows from it (the first 32 hex digits of its SHA-256, written with the letters a to p).
struct ExtensionKey {
  std::string public_key_base64;
  std::string id;
};

// The manifest key and the id are both made from the same DER bytes. Chromium derives the id from
// the manifest's key in the same way, so the id given to the host manifest matches the loaded
// extension.
ExtensionKey make_extension_key() {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  if (!pkey) throw std::runtime_error("RSA key generation failed");
  // A null pointer makes i2d_PUBKEY allocate the buffer, which this function then owns.
  unsigned char* der = nullptr;
  const int len = i2d_PUBKEY(pkey, &der);
  EVP_PKEY_free(pkey);
  if (len <= 0) throw std::runtime_error("public key encoding failed");
  const ByteView spki(der, static_cast<std::size_t>(len));
  // Base64 writes 4 characters for every 3 bytes, rounded up, and EVP_EncodeBlock adds a NUL,
  // hence the extra byte. A 294-byte key gives 4 * 98 + 1 = 393; the resize to n drops the NUL and
  // leaves 392.
  std::string b64(4 * ((spki.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), spki.data(), static_cast<int>(spki.size()));
  b64.resize(static_cast<std::size_t>(n));
  std::string id = sha256_hex(spki).substr(0, 32);
  // spki is a view into der, so the buffer may go only after the base64 and the hash are done.
  OPENSSL_free(der);
  // '0' to '9' become 'a' to 'j' and 'a' to 'f' become 'k' to 'p': '3' turns into 'd', 'c' (12)
  // into 'm'. The arithmetic needs lowercase hex digits.
  for (char& c : id) c = static_cast<char>('a' + (c <= '9' ? c - '0' : c - 'a' + 10));
  return {b64, id};
}

// Accepts HTTP POSTs on 127.0.0.1 and keeps the first body.
class ResultListener {
 public:
  // The port stays 0 in addr, so the kernel picks a free one and parallel runs do not collide.
  // SOCK_CLOEXEC keeps the socket out of the browser process.
  ResultListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
      throw std::runtime_error("listen failed");
    }
    // Reads back the port the kernel chose; background_script needs it for its URL.
    socklen_t alen = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &alen);
    port_ = ntohs(addr.sin_port);
  }
  ~ResultListener() { ::close(fd_); }

  int port() const { return port_; }

  // Serves one connection at a time until a POST with a complete body arrives or the time is up.
  // Each poll lasts at most 200 ms, so the deadline is noticed even when nobody connects.
  std::optional<std::string> wait_for_post(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // The request shares the caller's deadline, so a client that connects and stays silent
      // cannot prolong the wait. The 200 reply goes out whether or not a body was found.
      auto body = read_request(c, deadline);
      const std::string ok =
          "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      (void)!::write(c, ok.data(), ok.size());
      ::close(c);
      if (body) return body;  // a preflight or another request has no body: keep waiting
    }
    return std::nullopt;
  }

 private:
  // Gathers bytes until the headers and then Content-Length bytes of body are in. Another method,
  // a missing length, an early close or the deadline gives nullopt.
  static std::optional<std::string> read_request(int c, std::chrono::steady_clock::time_point deadline) {
    std::string in;
    char buf[4096];
    // npos marks the length as not yet known, so the headers are parsed once however many reads
    // the body takes.
    std::size_t need = std::string::npos;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
      const auto head_end = in.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      if (!in.starts_with("POST ")) return std::nullopt;
      if (need == std::string::npos) {
        std::string head = in.substr(0, head_end);
        // Header names are case-insensitive. Only this copy is lowercased; the body is later cut
        // from the untouched input.
        for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const auto at = head.find("content-length:");
        if (at == std::string::npos) return std::nullopt;
        // 15 is the length of "content-length:", and stoul skips the blank after it. need counts
        // from the start of the request: with head_end 100 and a length of 20 it is 124, and the
        // returned body is 124 - 100 - 4 = 20 bytes.
        need = head_end + 4 + std::stoul(head.substr(at + 15));
      }
      if (in.size() >= need) return in.substr(head_end + 4, need - head_end - 4);
    }
    return std::nullopt;
  }

  int fd_ = -1;
  int port_ = 0;
};

// Chromium in its own process group, so that its helpers go with it.
class Browser {
 public:
  // Builds the argument and environment arrays before the fork, so the child has little more to do
  // than make system calls. The pointers are taken once the string vectors have their final size,
  // because growth would move the strings; execve needs a null pointer at the end of both arrays.
  Browser(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& log_path) {
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = env;
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    // The child leads a new process group whose id equals its pid, which is what the destructor
    // signals. execve returns only on failure, and _exit then leaves without running the parent's
    // cleanup in the child.
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
      ::signal(SIGPIPE, SIG_DFL);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  // Asks the whole group to stop, gives the browser 100 * 50 ms = 5 s, then kills it, and reaps it
  // either way. After a failed fork pid_ is -1 and -pid_ would address process 1, hence the early
  // return.
  ~Browser() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ::kill(-pid_, SIGKILL);  // helpers that outlived the browser
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Requests go out one by one: after the first reply replies.length is 1, which selects the second
// request. A disconnect is reported too, so a host that cannot start yields an error message in
// the test instead of a timeout.
std::string background_script(int port) {
  return R"js(
const requests = [
  {type: "ping"},
  {type: "listProfiles"},
  {type: "getVault", profileId: "p1"},
];
const replies = [];
function report(result) {
  fetch("http://127.0.0.1:)js" +
         std::to_string(port) + R"js(/result", {method: "POST", body: JSON.stringify(result)});
}
const port = chrome.runtime.connectNative("com.orvanta.host");
port.onMessage.addListener((reply) => {
  replies.push(reply);
  if (replies.length === requests.length) {
    report({replies});
    port.disconnect();
  } else {
    port.postMessage(requests[replies.length]);
  }
});
port.onDisconnect.addListener(() => {
  const err = chrome.runtime.lastError;
  report({disconnected: err ? err.message : "closed", replies});
});
port.postMessage(requests[0]);
)js";
}

TEST(RealBrowser, ExtensionTalksToTheHostThroughNativeMessaging) {
  const auto chromium = find_chromium();
  if (!chromium) GTEST_SKIP() << "chromium is not installed (Debian package 'chromium'); the real-browser test needs it";

  HostSandbox box;
  box.write_vault_key();
  box.mark_unlocked();
  {
    // The scope ends this Store before the browser starts the host on the same vault.
    Store s = box.open_store();
    ASSERT_TRUE(s.upsert_profile({"p1", "Zoë"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"full_name", "Zoë Q — 東京"}));
    ASSERT_TRUE(s.upsert_data_point("p1", {"email", "zoe@example.test"}));
  }

  const ExtensionKey key = make_extension_key();
  const std::string ext = box.home() + "/extension";
  const std::string udd = box.home() + "/browser-profile";
  make_dirs(ext);
  // Has to exist before background.js is written, because the script contains its port.
  ResultListener listener;
  write_file(ext + "/manifest.json", Json{{"manifest_version", 3},
                                          {"name", "host test"},
                                          {"version", "1.0"},
                                          {"key", key.public_key_base64},
                                          {"permissions", {"nativeMessaging"}},
                                          {"host_permissions", {"http://127.0.0.1/*"}},
                                          {"background", {{"service_worker", "background.js"}}}}
                                         .dump(2));
  write_file(ext + "/background.js", background_script(listener.port()));
  // The manifest as registration writes it; a browser started with --user-data-dir reads its folder.
  platform::LinuxFiles files;
  const auto host = companion::find_host_program({VTN_HOST_PROGRAM});
  ASSERT_TRUE(host) << host.error();
  // Chromium lets an extension reach a native host only if the host manifest names its id, so this
  // must be in place before the launch.
  ASSERT_TRUE(companion::write_native_host_key(files, udd, companion::native_host_manifest(key.id, *host)));

  const std::string log = box.home() + "/chromium.log";
  std::optional<std::string> posted;
  {
    // The host inherits the sandbox environment through the browser. The browser is stopped at the
    // end of this scope, before its log is read and before the sandbox goes away.
    Browser browser(*chromium,
                    {"--headless=new", "--user-data-dir=" + udd, "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--enable-logging=stderr", "--v=0", "--load-extension=" + ext,
                     "--disable-extensions-except=" + ext, "about:blank"},
                    box.env(), log);
    posted = listener.wait_for_post(std::chrono::seconds(90));
  }
  ASSERT_TRUE(posted) << "no result from the extension; chromium's log:\n" << read_file(log).value_or("");
  const Json result = Json::parse(*posted);
  // Compared as parsed JSON, so member order does not matter. The count of 2 is full_name plus
  // email; a report of a disconnect has other members and fails here with its text printed.
  EXPECT_EQ(result, (Json{{"replies",
                           {Json{{"ok", true}, {"pong", true}},
                            Json{{"ok", true}, {"profiles", {Json{{"count", 2}, {"id", "p1"}, {"name", "Zoë"}}}}},
                            Json{{"ok", true},
                                 {"vault", {{"email", "zoe@example.test"}, {"full_name", "Zoë Q — 東京"}}}}}}}))
      << result.dump();
}

}  // namespace
}  // namespace vtn::host::testing

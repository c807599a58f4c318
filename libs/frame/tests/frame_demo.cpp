// A small program on the frame for the end-to-end tests: a few inline pages, a toy command set and a
// file scheme. Started as `frame_demo [--automation]`; FRAME_DEMO_FILES names the folder the
// files:// scheme serves; FRAME_DEMO_SETUP_ERROR makes the setup hook fail with that text,
// FRAME_DEMO_SETUP_THROW makes it throw that text.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "frame/frame.h"

namespace {

using vtn::frame::Asset;
using vtn::frame::CommandCall;
using vtn::frame::Responder;
using vtn::frame::SchemeRequest;
using vtn::frame::SchemeResponder;
using vtn::frame::SchemeResponse;

// Scripts may come only from the page's own origin and not inline, while inline styles are
// allowed. The ipc: and files: sources in connect-src are what let the page fetch from those two
// schemes.
constexpr const char* kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "connect-src 'self' ipc: files:";

// The inline script falls foul of script-src 'self', so inlineScriptRan stays undefined as long as
// the policy is applied. main.js is a module and so runs after the page is parsed, when the
// elements it looks up exist.
constexpr const char* kIndexHtml = R"(<!doctype html>
<html>
<head>
<meta charset="utf-8">
<title>Frame demo</title>
<script>window.inlineScriptRan = true;</script>
<script type="module" src="/main.js"></script>
<style>
  body { font-family: sans-serif; margin: 40px; background: #f4f1ea; color: #222; }
  h1 { color: #2d5b8a; }
  #status { padding: 8px 12px; background: #dfe9d8; border-radius: 6px; display: inline-block; }
</style>
</head>
<body>
<h1>Frame demo</h1>
<p id="status">loading…</p>
<p><a id="external" href="https://example.com/docs">An outside link</a></p>
<p><a id="download" download="report.txt">Save a report</a></p>
<p><a id="other" href="/other.html">Another page of ours</a></p>
</body>
</html>
)";

// call() turns a refused command into an exception that carries the rejection text. demoReady is
// set last, so once it is true both echo and page_loaded have been answered; if either fails it is
// never set. The awaits outside a function work only because this is loaded as a module.
constexpr const char* kMainJs = R"(
window.cspViolations = [];
document.addEventListener('securitypolicyviolation', (e) => {
  window.cspViolations.push({ directive: e.violatedDirective, blocked: e.blockedURI });
});

async function call(name, body) {
  const response = await fetch('ipc://localhost/' + name, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body ?? {}),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(answer);
  return answer;
}

const link = document.getElementById('download');
link.href = URL.createObjectURL(new Blob(['quarterly numbers\n'], { type: 'text/plain' }));

const echoed = await call('echo', { hello: 'frame' });
window.pageLoad = (await call('page_loaded')).count;
document.getElementById('status').textContent = 'ready — the page called echo and got ' + JSON.stringify(echoed);
window.demoReady = true;
)";

// Has no script, so opening it does not add to the page_loaded count.
constexpr const char* kOtherHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Other page</title></head>
<body><p>Another page of the same origin.</p></body></html>
)";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Matches the whole path exactly, so "/" finds nothing here. std::less<> lets find() take the view
// without building a string first.
std::optional<Asset> load_asset(std::string_view path) {
  static const std::map<std::string, std::pair<const char*, const char*>, std::less<>> table = {
      {"/index.html", {kIndexHtml, "text/html"}},
      {"/main.js", {kMainJs, "text/javascript"}},
      {"/other.html", {kOtherHtml, "text/html"}},
  };
  const auto it = table.find(path);
  if (it == table.end()) return std::nullopt;
  return Asset{bytes_of(it->second.first), it->second.second};
}

// State the demo's commands read and write; only the window thread touches it.
struct Demo {
  // Taken when the Demo is constructed, so it must be made on the thread that later runs the
  // window, as main does.
  std::thread::id window_thread = std::this_thread::get_id();
  bool setup_ran = false;
  // Stays 0 unless a command arrives before the setup hook has succeeded.
  int calls_before_setup = 0;
  int page_loads = 0;
  std::vector<std::string> opened_links;
  // Empty when FRAME_DEMO_FILES is not set; serve_file then answers not found to every request.
  std::filesystem::path files_root;
};

std::string opened_links_json(const Demo& demo) { return nlohmann::json(demo.opened_links).dump(); }

// Returns false for a name it does not know and leaves the responder untouched. True means only
// that the name is known: drop returns true without an answer. The responder comes by reference,
// so a branch can answer at once or move it out and answer later.
bool dispatch(vtn::frame::Frame& frame, Demo& demo, const CommandCall& call, Responder& responder) {
  // Counted before the name is looked at, so an early setup_state call includes itself in its
  // answer.
  if (!demo.setup_ran) ++demo.calls_before_setup;
  const std::string& name = call.name;
  if (name == "echo") {
    // The answer keeps the kind of the request: bytes for a raw call, the JSON text unchanged for
    // any other.
    if (call.is_raw) {
      responder.resolve_bytes(call.body);
    } else {
      responder.resolve_json(std::string(call.body_text()));
    }
  } else if (name == "bytes") {
    // Holds each byte value from 0 to 255 once, so an answer treated as text on its way would come
    // back changed.
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    responder.resolve_bytes(std::move(all));
  } else if (name == "fail") {
    responder.reject("that went wrong — on purpose");
  } else if (name == "worker_echo") {
    // Answered from a worker thread; the answer still reaches the page through the window thread.
    frame.spawn([r = std::move(responder), body = std::string(call.body_text()), main = demo.window_thread]() mutable {
      // The task compares with a copied id, and parses a copied body, because demo belongs to the
      // window thread and call is only a reference.
      const bool on_worker = std::this_thread::get_id() != main;
      r.resolve_json(nlohmann::json{{"on_worker", on_worker}, {"body", nlohmann::json::parse(body)}}.dump());
    });
  } else if (name == "drop") {
    // Known, but never answered: the frame must still end the call.
  } else if (name == "throw") {
    // Leaves the handler with the responder not answered.
    throw std::runtime_error("boom");
  } else if (name == "frame_ping") {
    responder.resolve_json(R"({"from":"program"})");  // never reached: the frame's own command wins
  } else if (name == "page_loaded") {
    // Said on stderr too, so a test can count loads even while no driver session reaches the page.
    ++demo.page_loads;
    std::fprintf(stderr, "frame_demo: page loaded (%d)\n", demo.page_loads);
    responder.resolve_json(nlohmann::json{{"count", demo.page_loads}}.dump());
  } else if (name == "opened_links") {
    responder.resolve_json(opened_links_json(demo));
  } else if (name == "setup_state") {
    responder.resolve_json(nlohmann::json{{"setup_ran", demo.setup_ran},
                                          {"calls_before_setup", demo.calls_before_setup}}
                               .dump());
  } else {
    return false;
  }
  return true;
}

// files://localhost/<name>: a plain file of the demo folder, streamed, looked up on a worker.
void serve_file(vtn::frame::Frame& frame, const Demo& demo, const SchemeRequest& request, SchemeResponder responder) {
  // Folder and path are copied into the task: it runs on another thread, perhaps after request is
  // gone.
  frame.spawn([r = std::move(responder), root = demo.files_root, path = request.path]() mutable {
    // Drops the leading slash. Joining an absolute path would replace root altogether: with root
    // /srv, "/a.bin" must become /srv/a.bin and not /a.bin.
    const std::filesystem::path relative = std::filesystem::path(path).relative_path();
    // Compares whole path parts, so a name such as a..b is still served.
    for (const auto& part : relative) {
      if (part == "..") return r.respond(SchemeResponse::not_found());
    }
    std::error_code ec;
    const auto file = root / relative;
    // The error_code form makes a failed lookup give false instead of throwing, so it ends as not
    // found. An empty relative path, from a request for "/", would name the folder itself.
    if (root.empty() || relative.empty() || !std::filesystem::is_regular_file(file, ec)) {
      return r.respond(SchemeResponse::not_found());
    }
    r.respond({200, "application/octet-stream", {{"Access-Control-Allow-Origin", "*"}}, file});
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Declared before the frame so that it is destroyed after it: the frame's handlers hold
  // references to it.
  Demo demo;
  if (const char* root = std::getenv("FRAME_DEMO_FILES")) demo.files_root = root;

  vtn::frame::Config config;
  config.window.title = "Veltrane frame demo";
  config.content_security_policy = kPolicy;
  config.assets = load_asset;
  config.automation = vtn::frame::automation_requested({argv, static_cast<std::size_t>(argc)});
  // Only the variable's presence counts; an empty value turns this on too.
  config.console_to_stdout = std::getenv("FRAME_DEMO_CONSOLE") != nullptr;
  // Outside links are recorded instead of opened, and the page can read them back with
  // opened_links.
  config.open_external = [&demo](std::string_view uri) { demo.opened_links.emplace_back(uri); };

  vtn::frame::Frame frame{config};
  frame.set_command_handler(
      [&](const CommandCall& call, Responder& responder) { return dispatch(frame, demo, call, responder); });
  // dispatch has a branch for the same name that says "program", so the answer shows which of the
  // two was called.
  auto added = frame.add_frame_command(
      "frame_ping", [](const CommandCall&, Responder responder) { responder.resolve_json(R"({"from":"frame"})"); });
  // A failure of the first registration is kept, so the message below is about the first thing
  // that went wrong.
  if (added) {
    added = frame.add_scheme("files", [&](const SchemeRequest& request, SchemeResponder responder) {
      serve_file(frame, demo, request, std::move(responder));
    });
  }
  if (!added) {
    std::fprintf(stderr, "frame_demo: %s\n", added.error().message.c_str());
    return 1;
  }
  frame.set_setup_hook([&demo](vtn::frame::Frame&) -> std::expected<void, std::string> {
    // This text comes back from run() in setup_error, and main prints it on a line of its own.
    if (const char* error = std::getenv("FRAME_DEMO_SETUP_ERROR")) return std::unexpected(error);
    if (const char* error = std::getenv("FRAME_DEMO_SETUP_THROW")) throw std::runtime_error(error);
    // Reached only when neither variable is set, so setup_ran stays false after a hook that fails
    // or throws.
    demo.setup_ran = true;
    return {};
  });

  const auto ran = frame.run();
  if (!ran) {
    std::fprintf(stderr, "frame_demo: %s\n", ran.error().message.c_str());
    if (const auto& own = ran.error().setup_error) std::fprintf(stderr, "frame_demo: the hook said: %s\n", own->c_str());
    return 1;
  }
  return 0;
}

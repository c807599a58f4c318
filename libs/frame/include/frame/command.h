// Command calls: how a page's fetch("ipc://localhost/<name>", {method: "POST", body}) reaches the program,
// and how the program answers it.
//
// A call carries either a JSON object (any content type but application/octet-stream) or raw bytes
// (Content-Type: application/octet-stream). It is answered exactly once, by one of:
//   200 application/json            the JSON text given to resolve_json
//   200 application/octet-stream    the bytes given to resolve_bytes (the page receives an ArrayBuffer)
//   400 application/json            the rejection text, as a JSON string
//
// The desktop program has call types of its own (CommandCall and CommandReply in its command.h): these carry
// bytes between page and program, while the program's take its arguments apart and render its results, and
// its command layer is built and tested without the frame, its window and WebKit. The program entry converts
// one into the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vtn::frame {

struct CommandCall {
  std::string name;                 // the path after ipc://localhost/, percent-decoded
  std::vector<std::uint8_t> body;   // a JSON object's text, or the raw bytes
  bool is_raw = false;              // true for an application/octet-stream body
  // Set, with an empty body, when the body could not be read (larger than the frame takes): the program
  // answers the call as one whose body it cannot read.
  std::string unreadable_body{};

  std::string_view body_text() const { return {reinterpret_cast<const char*>(body.data()), body.size()}; }
};

// What goes back to the page for one call.
struct Reply {
  int status = 200;
  std::string content_type;
  std::vector<std::uint8_t> body;

  static Reply json(std::string json_text);
  static Reply bytes(std::vector<std::uint8_t> bytes);
  // 400 with the text as a JSON string: the page's promise rejects with exactly this text.
  static Reply rejection(std::string_view text);
};

// Answers one call, once. Move it into a task to answer later; it may be used from any thread, and the
// answer always reaches the page through the window thread. A responder destroyed without an answer
// rejects its call ("command `<name>` ended without an answer"), so no call is left hanging.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;

  Responder(std::string command, Sink sink);
  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve_json(std::string json_text);
  void resolve_bytes(std::vector<std::uint8_t> bytes);
  void reject(std::string_view text);
  void send(Reply reply);

  // False once answered (or moved from): further answers are ignored.
  bool pending() const { return static_cast<bool>(sink_); }
  const std::string& command() const { return command_; }

 private:
  std::string command_;
  Sink sink_;
};

// The program's dispatcher. Called on the window thread, one call at a time, in arrival order.
// Returns whether it knew the name. When it returns false and has not used the responder, the frame
// rejects the call with "Command <name> not found". It may take the call's body (move it out), so a large
// body is never copied.
using CommandHandler = std::function<bool(CommandCall& call, Responder& responder)>;

// A command the frame itself answers (the updater's, the process facility's). Consulted before the
// program's dispatcher; called on the window thread.
using FrameCommand = std::function<void(const CommandCall& call, Responder responder)>;

}  // namespace vtn::frame

// How the window's command calls reach the backend, independent of the window itself.
//
// The frame turns each `ipc://localhost/<name>` request into a CommandCall and hands it to
// dispatch_command together with a Responder. The backend answers every call it accepts exactly
// once, through the Responder, possibly from another thread (network commands answer from a
// worker); the frame hops back to its own thread before it touches the web view.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core-crypto/bytes.h"

namespace vtn {

struct AppState;
struct Network;  // network_commands.h

// A call's JSON body as it came: only the keys a command binds are ever read from it (json_args.h).
struct JsonBody {
  Bytes text;
  // Why there is no text to read (the body was larger than the frame takes): every keyed argument is
  // refused with it, while commands without one run as usual.
  std::string unreadable;
};

// One call from the web interface: a JSON object of camelCase arguments (as a value, or as the body's
// text), or a raw byte body (sent with Content-Type application/octet-stream).
struct CommandCall {
  std::string name;
  std::variant<nlohmann::json, Bytes, JsonBody> args;
};

struct CommandReply {
  enum class Kind { Json, Raw, Reject };
  Kind kind = Kind::Json;
  // Json: compact JSON text of the result. Reject: the plain error text; the frame sends it as a
  // JSON string with status 400. Raw: unused.
  std::string text;
  // Raw: the response body, sent as application/octet-stream.
  Bytes raw;

  static CommandReply json(std::string compact_json);
  static CommandReply null() { return json("null"); }
  static CommandReply raw_bytes(Bytes body);
  static CommandReply reject(std::string error_text);

  bool operator==(const CommandReply&) const = default;
};

using Responder = std::function<void(CommandReply)>;

// What a body that takes the application handle gets: plain values and callbacks, so tests fill
// it without a window. Folders the platform cannot name are empty paths.
struct AppHandle {
  // Per-user application folder (…/com.orvanta.app), whatever VTN_DATA_DIR says; or the
  // platform's error text when it cannot be resolved.
  std::expected<std::filesystem::path, std::string> app_data_dir{};
  std::filesystem::path desktop_dir{};
  std::filesystem::path documents_dir{};
  std::filesystem::path home_dir{};
  // The user's configuration folder (~/.config), where the browsers look for native-messaging hosts.
  std::expected<std::filesystem::path, std::string> config_dir{};
  // Folder of the running program, for finding programs shipped beside it.
  std::filesystem::path exe_dir{};
  // Hands an http(s) address to the system's default browser; the error text on failure.
  std::function<std::expected<void, std::string>(const std::string& url)> open_url{};
  // Endpoints and fetchers of the network commands; without them every download fails.
  std::shared_ptr<const Network> network{};
  // The installed font file of that file name (the system's font list), or nothing. Empty: none is looked for.
  std::function<std::optional<std::filesystem::path>(std::string_view file_name)> find_system_font{};
};

struct CommandEnv {
  AppState* state = nullptr;  // null until start-up registered it
  AppHandle* app = nullptr;
  // Runs a network command off the caller's thread. Empty: the command runs inline.
  std::function<void(std::function<void()>)> spawn_task;
};

// Answers the call through `respond` and returns true when `call.name` is a command; returns
// false without answering otherwise (the frame then rejects with command_not_found_text).
// Synchronous commands answer before this returns; network commands answer later from the task.
bool dispatch_command(const CommandEnv& env, CommandCall call, Responder respond);

// Whether `name` is a command of the table (byte for byte, case-sensitive). The frame's glue asks
// before it hands over a move-only responder.
bool is_command(std::string_view name);

// "Command {} not found"
std::string command_not_found_text(std::string_view name);

// A call from the request's body, kept as it came (raw bytes, or JSON text read later for the keys the
// command binds; an empty body is an empty object). A body that is not JSON, or that the frame could not
// read (`unreadable`, its reason), reaches no body: every command that takes a keyed argument refuses it,
// naming that argument.
CommandCall make_command_call(std::string name, Bytes body, bool is_raw_bytes, std::string unreadable = {});

}  // namespace vtn

/*
 * Turns the raw parts of a page's request into a command call, or into a finished 4xx reply.
 * Parsing goes from name to method to body, and the first failure ends it, so the later refusals
 * can quote the command's name. Nothing here keeps state between calls.
 */
#include "call_request.h"

#include <nlohmann/json.hpp>

#include "core-text/ascii.h"
#include "frame/config.h"
#include "text.h"

namespace vtn::frame {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reply::rejection makes a 400; only the status is replaced, so the text still travels as a JSON
// string.
Reply refuse(int status, std::string_view text) {
  Reply r = Reply::rejection(text);
  r.status = status;
  return r;
}

// The JSON text must be one object. accept() checks the syntax without building the value.
std::expected<void, std::string> check_json_object(std::string_view text) {
  // The set holds exactly JSON's own white space, so once accept() has passed, this character
  // alone tells the kind of value: "[1]" is valid JSON but is refused for its first character.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::unexpected("has no body: send a JSON object or raw bytes");
  if (!nlohmann::json::accept(text)) return std::unexpected("has a body that is not valid JSON");
  if (text[first] != '{') return std::unexpected("has a body that is not a JSON object");
  return {};
}

}  // namespace

std::string uri_path(std::string_view uri) {
  const auto authority = uri.find("://");
  if (authority == std::string_view::npos) return {};
  std::string_view rest = uri.substr(authority + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const auto slash = rest.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
}

bool is_raw_content_type(std::string_view content_type) {
  return equals_ignore_ascii_case(trim(content_type.substr(0, content_type.find(';'))), "application/octet-stream");
}

std::expected<std::string, std::string> command_name_of(std::string_view uri) {
  const std::string prefix = std::string(kIpcOrigin) + "/";
  if (uri.size() < prefix.size() || !equals_ignore_ascii_case(uri.substr(0, prefix.size()), prefix)) {
    return std::unexpected(cat("command calls go to ", kIpcOrigin, "/<command>"));
  }
  std::string_view path = uri.substr(prefix.size());
  path = path.substr(0, path.find_first_of("?#"));
  // Decoded only after the query is cut off: "a%3Fb?x" names the command "a?b".
  std::string name = percent_decode_bytes(path);
  if (name.empty()) return std::unexpected("the call names no command");
  if (name.find('\0') != std::string::npos) return std::unexpected("the command name holds a NUL byte");
  return name;
}

std::expected<CommandCall, Reply> parse_call(CallRequest request, bool check_json_body) {
  auto name = command_name_of(request.uri);
  if (!name) return std::unexpected(refuse(400, name.error()));
  if (!equals_ignore_ascii_case(request.method, "POST")) {
    return std::unexpected(refuse(405, cat("command `", *name, "` must be called with POST")));
  }

  CommandCall call;
  call.name = std::move(*name);
  call.is_raw = request.content_type && is_raw_content_type(*request.content_type);
  // An unreadable body skips the JSON check below, which would otherwise report it as missing.
  if (!request.body_error.empty()) {
    if (check_json_body) return std::unexpected(refuse(413, request.body_error));
    call.unreadable_body = std::move(request.body_error);
    return call;
  }
  call.body = std::move(request.body);
  if (!call.is_raw && check_json_body) {
    if (auto ok = check_json_object(call.body_text()); !ok) {
      return std::unexpected(refuse(400, cat("the call to `", call.name, "` ", ok.error())));
    }
  }
  return call;
}

}  // namespace vtn::frame

// The public value types of command.h, scheme.h and config.h.
#include <algorithm>
#include <utility>

#include "core-text/ascii.h"
#include "frame/command.h"
#include "frame/config.h"
#include "frame/scheme.h"
#include "responses.h"
#include "text.h"

namespace vtn::frame {

Reply Reply::json(std::string json_text) {
  return {200, "application/json", {json_text.begin(), json_text.end()}};
}

Reply Reply::bytes(std::vector<std::uint8_t> bytes) { return {200, "application/octet-stream", std::move(bytes)}; }

// The body is a quoted JSON string, not the bare text, so that it matches its content type: no "x"
// becomes "no \"x\"".
Reply Reply::rejection(std::string_view text) {
  const std::string body = json_string(text);
  return {400, "application/json", {body.begin(), body.end()}};
}

Responder::Responder(std::string command, Sink sink) : command_(std::move(command)), sink_(std::move(sink)) {}

// The exchange leaves the source without a sink, so its destructor has nothing left to answer and
// the call is not answered twice.
Responder::Responder(Responder&& other) noexcept
    : command_(std::move(other.command_)), sink_(std::exchange(other.sink_, nullptr)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The call held so far is answered before it is replaced, while command_ still names it;
    // otherwise its caller would wait for an answer that never comes.
    if (pending()) reject(cat("command `", command_, "` ended without an answer"));
    command_ = std::move(other.command_);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (pending()) reject(cat("command `", command_, "` ended without an answer"));
}

// The first answer wins; later ones are dropped silently. The resolve and reject methods all end
// here.
void Responder::send(Reply reply) {
  if (!sink_) return;
  // Taken out first, so a sink that throws or re-enters cannot answer twice.
  Sink sink = std::exchange(sink_, nullptr);
  sink(std::move(reply));
}

void Responder::resolve_json(std::string json_text) { send(Reply::json(std::move(json_text))); }
void Responder::resolve_bytes(std::vector<std::uint8_t> bytes) { send(Reply::bytes(std::move(bytes))); }
void Responder::reject(std::string_view text) { send(Reply::rejection(text)); }

// The first match wins when a header is repeated. The view points into this request's headers, so
// it must not outlive them.
std::optional<std::string_view> SchemeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignore_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

SchemeResponse SchemeResponse::not_found() {
  return {404, "text/plain; charset=utf-8", {}, std::vector<std::uint8_t>{}};
}

namespace {

SchemeResponse unanswered_scheme_request() {
  const std::string_view text = "the request ended without an answer";
  return {500, "text/plain; charset=utf-8", {}, std::vector<std::uint8_t>(text.begin(), text.end())};
}

}  // namespace

SchemeResponder::SchemeResponder(Sink sink) : sink_(std::move(sink)) {}

SchemeResponder::SchemeResponder(SchemeResponder&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}

SchemeResponder& SchemeResponder::operator=(SchemeResponder&& other) noexcept {
  if (this != &other) {
    // As with Responder, the request held so far gets its answer (here a 500) before its sink is
    // overwritten.
    if (pending()) respond(unanswered_scheme_request());
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

SchemeResponder::~SchemeResponder() {
  if (pending()) respond(unanswered_scheme_request());
}

void SchemeResponder::respond(SchemeResponse response) {
  if (!sink_) return;
  // The member is emptied before the call, so a sink that comes back into respond finds nothing to
  // call.
  Sink sink = std::exchange(sink_, nullptr);
  sink(std::move(response));
}

// Only the whole argument counts: "--automation=1" does not match. Null entries are skipped, as a
// string_view cannot be built from them.
bool automation_requested(std::span<const char* const> args) {
  return std::ranges::any_of(args, [](const char* a) { return a && std::string_view(a) == "--automation"; });
}

}  // namespace vtn::frame

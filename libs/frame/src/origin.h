// Who may talk to the program, and where the web view may go. Pure: addresses in, verdicts out.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vtn::frame {

// "scheme://host[:port]" in lower case, without a default port (http 80, https 443).
// A blob: address has the origin of the address inside it. Opaque addresses (data:, about:, mailto:)
// and text that is not an absolute hierarchical address have none.
std::optional<std::string> origin_of(std::string_view uri);

// The scheme in lower case ("http" for "HTTP://x"), or empty when there is none.
std::string scheme_of(std::string_view uri);

enum class Navigation {
  allow,          // our own origin, a blob of it, or about:blank/about:srcdoc
  open_external,  // an http(s) link the user clicked: hand it to the desktop's opener
  refuse,
};

// clicked: the navigation comes from a link the user activated (or a request for a new window).
Navigation judge_navigation(std::string_view uri, bool clicked);

// What the frame knows about the sender of a command call.
struct Caller {
  bool from_our_view = false;                    // the request's web view is the frame's one
  std::string_view page_uri;                     // the address that view currently shows
  std::optional<std::string_view> origin_header; // the request's Origin header, if it has one
};

// A call is answered only for our view while it shows a page of our origin; when the request names an
// origin, that must be ours too. The error is the text the caller is refused with.
std::expected<void, std::string> check_caller(const Caller& caller);

}  // namespace vtn::frame

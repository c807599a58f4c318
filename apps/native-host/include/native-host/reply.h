// Replies: JSON objects written compact, keys in byte order, texts as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "native-host/request.h"

namespace vtn::host {

// The compact text of a reply. Ill-formed UTF-8 inside a text becomes U+FFFD instead of failing. Never throws.
std::string reply_text(const Json& reply) noexcept;

// {"error":text,"ok":false}
Json error_reply(std::string_view text);
// {"ok":true}
Json ok_reply();

}  // namespace vtn::host

// The fetchers' error and the download size cap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vtn {

// The largest announced Content-Length and the largest body a fetcher accepts (25 MiB).
inline constexpr std::uint64_t MAX_DOWNLOAD_BYTES = 26214400;

enum class FetchError : std::uint8_t {
  InvalidUrl = 0,      // not an absolute http(s) URL
  HostNotAllowed = 1,  // the guard refused the host
  RequestFailed = 2,   // anything between building the client and the end of the body
  TooLarge = 3,        // announced or received more than MAX_DOWNLOAD_BYTES
};

// The text the network commands answer with, e.g. "the file is larger than the 26214400 byte limit".
std::string message(FetchError e);
// "InvalidUrl", "HostNotAllowed", "RequestFailed", "TooLarge".
std::string_view debug_name(FetchError e);

}  // namespace vtn

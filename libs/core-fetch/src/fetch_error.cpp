/*
 * Turns a FetchError into text in two forms: a sentence that explains the failure and the bare
 * enumerator name.
 */
#include "core-fetch/fetch_error.h"

namespace vtn {

std::string message(FetchError e) {
  switch (e) {
    case FetchError::InvalidUrl:
      return "not a valid http(s) URL";
    case FetchError::HostNotAllowed:
      return "host is not allowed (private/loopback/link-local)";
    case FetchError::RequestFailed:
      return "the download request failed";
    case FetchError::TooLarge:
      return "the file is larger than the " + std::to_string(MAX_DOWNLOAD_BYTES) + " byte limit";
  }
  // Reached only when e holds a value outside the four cases; it then reads as a failed request,
  // as in debug_name.
  return "the download request failed";
}

std::string_view debug_name(FetchError e) {
  switch (e) {
    case FetchError::InvalidUrl:
      return "InvalidUrl";
    case FetchError::HostNotAllowed:
      return "HostNotAllowed";
    case FetchError::RequestFailed:
      return "RequestFailed";
    case FetchError::TooLarge:
      return "TooLarge";
  }
  return "RequestFailed";
}

}  // namespace vtn

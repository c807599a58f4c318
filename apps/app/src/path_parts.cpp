#include "path_parts.h"

namespace vtn {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

PathParts split_path(std::string_view path) {
  PathParts parts;
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    parts.drive = true;
    path.remove_prefix(2);
  }
  parts.rooted = !parts.drive && !path.empty() && is_separator(path.front());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") parts.names.push_back(name);
    start = end + 1;
  }
  return parts;
}

}  // namespace vtn

// Paths that arrive as text from the interface (a file name to save under, a model path), read the
// way the interface's users write them: "/" and "\" both separate, and "C:" may lead.
#pragma once

#include <string_view>
#include <vector>

namespace vtn {

struct PathParts {
  bool rooted = false;  // begins with a separator (absolute, or a network share)
  bool drive = false;   // begins with a drive letter and ":"
  // The components in order, without empty ones and ".": "a//./b/" gives {"a", "b"}; ".." stays.
  std::vector<std::string_view> names;
};

// Views into `path`, which must outlive the result.
PathParts split_path(std::string_view path);

}  // namespace vtn

#include "app-config/csp.h"

#include <algorithm>

namespace vtn {
namespace {

constexpr std::string_view kScriptSrc = "script-src";

std::string_view trim_spaces(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool is_script_src(std::string_view directive) {
  const auto name = trim_spaces(directive);
  return name.starts_with(kScriptSrc) && (name.size() == kScriptSrc.size() || name[kScriptSrc.size()] == ' ');
}

}  // namespace

std::string compose_policy(std::string_view policy, const AssetDigests& digests, std::string_view page) {
  std::string out;
  out.reserve(policy.size() + 60 * (digests.scripts.size() + 2));
  std::size_t start = 0;
  while (start <= policy.size()) {
    const auto end = std::min(policy.find(';', start), policy.size());
    const auto directive = policy.substr(start, end - start);
    out += directive;
    if (is_script_src(directive)) {
      // Keep the directive's own sources first; trailing spaces before the ';' would split the token list oddly.
      while (!out.empty() && out.back() == ' ') {
        out.pop_back();
      }
      for (const auto digest : digests.scripts) {
        (out += ' ') += digest;
      }
      for (const auto digest : inline_script_digests(digests, page)) {
        (out += ' ') += digest;
      }
    }
    if (end < policy.size()) {
      out += ';';
    }
    start = end + 1;
  }
  return out;
}

}  // namespace vtn

/*
 * Adds digests to a policy by walking its directives from one semicolon to the next and copying
 * them through, with the extra sources put at the end of script-src. The two compose_policy
 * overloads differ only in which digests they collect before handing them to with_sources.
 */
#include "app-config/csp.h"

#include <algorithm>
#include <vector>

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

// The name must end or be followed by a space, so "script-src-elem" does not count as script-src.
// The comparison is case-sensitive.
bool is_script_src(std::string_view directive) {
  const auto name = trim_spaces(directive);
  return name.starts_with(kScriptSrc) && (name.size() == kScriptSrc.size() || name[kScriptSrc.size()] == ' ');
}

// With the source 'sha256-A', "script-src 'self' ; img-src *" becomes "script-src 'self'
// 'sha256-A'; img-src *".
std::string with_sources(std::string_view policy, std::span<const std::string_view> sources) {
  std::string out;
  std::size_t start = 0;
  while (start <= policy.size()) {
    const auto end = std::min(policy.find(';', start), policy.size());
    const auto directive = policy.substr(start, end - start);
    out += directive;
    if (is_script_src(directive)) {
      // Spaces before the ';' would otherwise end up between the directive's own sources and the digests.
      while (!out.empty() && out.back() == ' ') {
        out.pop_back();
      }
      for (const auto source : sources) {
        (out += ' ') += source;
      }
    }
    if (end < policy.size()) {
      out += ';';
    }
    // After the last directive end equals policy.size(), so this steps past it and ends the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string compose_policy(std::string_view policy, const AssetDigests& digests, std::string_view page) {
  std::vector<std::string_view> sources(digests.scripts.begin(), digests.scripts.end());
  const auto inline_scripts = inline_script_digests(digests, page);
  sources.insert(sources.end(), inline_scripts.begin(), inline_scripts.end());
  return with_sources(policy, sources);
}

std::string compose_policy(std::string_view policy, const AssetDigests& digests) {
  std::vector<std::string_view> sources(digests.scripts.begin(), digests.scripts.end());
  for (const auto& page : digests.pages) {
    for (const auto digest : page.inline_scripts) {
      // Pages can share an inline script; the check also skips digests already listed for script
      // files.
      if (std::ranges::find(sources, digest) == sources.end()) {
        sources.push_back(digest);
      }
    }
  }
  return with_sources(policy, sources);
}

}  // namespace vtn

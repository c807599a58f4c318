#pragma once
// Composes the policy header text from the policy and the digests of the build.

#include <string>
#include <string_view>

#include "app-config/assets.h"

namespace vtn {

// `policy` with the script digests and the inline-script digests of `page` appended to its script-src directive.
// A policy without script-src is returned unchanged: the digests would only narrow default-src.
std::string compose_policy(std::string_view policy, const AssetDigests& digests, std::string_view page);

// The same for a frame that sends one policy with every response: the inline-script digests of every page, each
// once.
std::string compose_policy(std::string_view policy, const AssetDigests& digests);

}  // namespace vtn

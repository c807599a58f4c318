// The host's messages, chosen by the request's `type`, answered from the shared vault.
#pragma once

#include <cstdint>

#include "native-host/browser_autofill.h"
#include "native-host/request.h"
#include "native-host/shared_vault.h"

namespace vtn::host {

inline constexpr std::uint64_t kDefaultChunkLen = 700000;
inline constexpr std::uint64_t kDefaultAutofillLimit = 500;
inline constexpr std::uint64_t kMaxAutofillLimit = 5000;

// Answers one request that the lock gate let through. Every failure is a reply ({"error":…,"ok":false});
// a store failure carries the store error's debug form. A refused request never touches the vault.
Json dispatch_message(HostVault& vault, const Json& request, const AutofillPlaces& places);

}  // namespace vtn::host

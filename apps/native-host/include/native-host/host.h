// The host program: the lock gate, the read-and-answer loop and the program's entry.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "native-host/browser_autofill.h"
#include "native-host/frame.h"
#include "native-host/request.h"
#include "native-host/shared_vault.h"

namespace vtn::host {

// 61 characters, with an em dash.
inline constexpr std::string_view kLockedText = "the desktop app is locked \u2014 unlock it to use the shared vault";

// {"error":kLockedText,"locked":true,"ok":false}
Json locked_reply();
// {"error":"vault unavailable (<failure>). Run the Veltrane app once to create it.","ok":false}
Json vault_unavailable_reply(std::string_view failure);

// The lock gate: a ping always passes; anything else only while the desktop program is unlocked.
Json handle_message(HostVault& vault, const Json& request, bool active, const AutofillPlaces& places);

// The vault as opened at start: a HostVault, or the failure's debug form for the whole run.
using OpenedVault = std::expected<HostVault, std::string>;

struct HostIo {
  FrameReader::ReadFn read;                       // the browser's frames
  std::function<bool(std::string_view)> write;    // writes and flushes one whole frame; false on an error
  std::function<bool()> active;                   // the session flag as it is now, asked for each request
};

// Answers frames one by one until the input ends, a read or write fails, or a frame is too large.
// The vault check comes before the lock gate, so without a vault even a ping gets the unavailable reply.
void serve(OpenedVault& vault, const HostIo& io, const AutofillPlaces& places);

// The program: opens the shared vault once, serves stdin/stdout, returns the exit code (always 0).
int host_main();

}  // namespace vtn::host

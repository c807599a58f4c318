#include "native-host/host.h"
#include "native-host/reply.h"

namespace vtn::host {

void serve(OpenedVault& vault, const HostIo& io, const AutofillPlaces& places) {
  FrameReader reader(io.read);
  for (;;) {
    auto body = reader.next();
    if (!body) return;  // end of input, read error or oversized frame: all end quietly
    const Json request = parse_request(*body);
    body->clear();
    body->shrink_to_fit();
    const bool active = io.active();
    const Json reply = vault ? handle_message(*vault, request, active, places) : vault_unavailable_reply(vault.error());
    if (!io.write(encode_frame(reply_text(reply)))) return;
  }
}

}  // namespace vtn::host

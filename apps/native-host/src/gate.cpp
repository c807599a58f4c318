#include "native-host/host.h"
#include "native-host/messages.h"
#include "native-host/reply.h"

namespace vtn::host {

Json locked_reply() { return Json{{"ok", false}, {"locked", true}, {"error", std::string(kLockedText)}}; }

Json vault_unavailable_reply(std::string_view failure) {
  return error_reply("vault unavailable (" + std::string(failure) + "). Run the Veltrane app once to create it.");
}

Json handle_message(HostVault& vault, const Json& request, bool active, const AutofillPlaces& places) {
  if (active || text_key(request, "type") == "ping") return dispatch_message(vault, request, places);
  return locked_reply();
}

}  // namespace vtn::host

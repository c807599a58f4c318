// The command table. One line per command:
//   command<&body>("name", Lock::Yes|Lock::No, {"argKey", ...}),
//   network_command<&body>("name", {"argKey", ...}),
// The keys name the body's text/integer/bytes parameters in order; AppState& and AppHandle&
// parameters take no key (see command_row.h). A row that disagrees with its body does not compile.
#include "command_table.h"

#include <string_view>

#include "app_lock.h"
#include "profile_commands.h"

namespace vtn {

namespace {

constexpr CommandRow kCommands[] = {
    // App lock
    command<&lock_status>("lock_status", Lock::No),
    command<&set_passphrase>("set_passphrase", Lock::No, {"passphrase"}),
    command<&unlock>("unlock", Lock::No, {"passphrase"}), command<&lock_app>("lock_app", Lock::No),

    // Profiles and data points
    command<&create_profile>("create_profile", Lock::Yes, {"id", "name"}),
    command<&list_profiles>("list_profiles", Lock::Yes),
    command<&delete_profile>("delete_profile", Lock::Yes, {"id", "passphrase"}),
    command<&list_data_points>("list_data_points", Lock::Yes, {"profileId"}),
    command<&upsert_data_point>("upsert_data_point", Lock::Yes, {"profileId", "key", "value"}),
    command<&delete_data_point>("delete_data_point", Lock::Yes, {"profileId", "key"}),

    // Saved forms

    // Signing

    // Backup

    // Catalog and demo

    // Shell and companion

    // Network (tasks)
};

constexpr bool names_unique() {
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    for (std::size_t j = i + 1; j < std::size(kCommands); ++j) {
      if (kCommands[i].name == kCommands[j].name) return false;
    }
  }
  return true;
}
static_assert(names_unique(), "a command name appears twice in the table");

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace vtn

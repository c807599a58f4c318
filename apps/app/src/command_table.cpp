// The command table. One line per command:
//   command<&body>("name", Lock::Yes|Lock::No, {"argKey", ...}),
//   network_command<&body>("name", {"argKey", ...}),
//   task_command<&body>("name", Lock::Yes|Lock::No, {"argKey", ...}),
// The keys name the body's text/integer/bytes parameters in order; AppState& and AppHandle&
// parameters take no key (see command_args_bind.h). A row that disagrees with its body does not compile.
#include "command_table.h"

#include <string_view>

#include "app_lock.h"
#include "backup_commands.h"
#include "catalog_commands.h"
#include "companion_commands.h"
#include "network_commands.h"
#include "pdf_lock_commands.h"
#include "profile_commands.h"
#include "saved_forms.h"
#include "shell_commands.h"
#include "signing_commands.h"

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
    command<&save_filled_form>("save_filled_form", Lock::Yes, {"profileId", "entryId"}),
    command<&save_brought_form>("save_brought_form", Lock::Yes, {"profileId", "name", "fieldsFilled", "fieldsTotal", "pdf"}),
    command<&list_saved_forms>("list_saved_forms", Lock::Yes, {"profileId"}),
    command<&saved_form_pdf>("saved_form_pdf", Lock::Yes, {"instanceId", "versionNo"}),

    // Signing
    command<&sign_form>("sign_form", Lock::Yes, {"profileId", "entryId"}),
    command<&sign_saved_form>("sign_saved_form", Lock::Yes, {"instanceId"}),
    command<&form_signatures>("form_signatures", Lock::Yes, {"profileId", "entryId"}),

    // Backup
    command<&export_vault>("export_vault", Lock::Yes, {"profileId", "passphrase"}),
    command<&import_vault>("import_vault", Lock::Yes, {"profileId", "passphrase", "bytes"}),

    // Catalog and demo
    command<&greet>("greet", Lock::No, {"name"}),
    command<&catalog_search>("catalog_search", Lock::No, {"query"}),
    command<&catalog_get>("catalog_get", Lock::No, {"entryId"}),
    command<&autofill_for>("autofill_for", Lock::Yes, {"profileId", "entryId"}),
    command<&core_modules>("core_modules", Lock::No),
    command<&demo_autofill>("demo_autofill", Lock::No),

    // Shell and companion
    command<&open_submit_url>("open_submit_url", Lock::No, {"url"}),
    command<&save_to_desktop>("save_to_desktop", Lock::No, {"bytes", "filename"}),
    command<&register_companion>("register_companion", Lock::No, {"extensionId"}),

    // Owner-restricted PDFs (tasks: qpdf on a large document would hold the window)
    task_command<&unlock_pdf>("unlock_pdf", Lock::No, {"pdf"}),
    task_command<&relock_pdf>("relock_pdf", Lock::No, {"pdf", "original"}),

    // Network (tasks)
    network_command<&download_form>("download_form", {"url"}),
    network_command<&guide_video>("guide_video"),
    network_command<&script_font>("script_font", {"name"}),
    network_command<&web_search>("web_search", {"query"}),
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

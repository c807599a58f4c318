// The names a saved form goes by (its instance id, a brought form's name and slug) and the field counts it is brought with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vtn {

// "{profile}:{entry}": the instance that save_filled_form writes and sign_form / form_signatures read.
std::string catalog_form_instance_id(std::string_view profile_id, std::string_view entry_id);

// The name a brought form is saved under: trimmed of Unicode white space, "form" when nothing is left.
std::string brought_form_name(std::string_view name);
// ASCII digits stay, ASCII letters go lower case, every other character becomes one "-";
// "-" is then trimmed at both ends (inner runs stay); "form" when nothing is left.
std::string brought_form_slug(std::string_view name);
// An optional "+" or "-" then ASCII digits only, within the signed 64-bit range; anything else is 0.
std::int64_t read_field_count(std::string_view text);

}  // namespace vtn

// Percent-encoding and application/x-www-form-urlencoded, as the WHATWG URL Standard defines them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vtn::fetch {

// The standard's percent-encode sets, each a superset of the one before it
// (except that Fragment and Query branch off C0Control separately).
enum class EncodeSet {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
  FormUrlencoded,
};

bool in_encode_set(unsigned char c, EncodeSet set);
// Appends `c` to `out`, as "%XX" (upper-case hex) when it is in `set`.
void percent_encode_byte(std::string& out, unsigned char c, EncodeSet set);
std::string percent_encode(std::string_view bytes, EncodeSet set);

// The form serializer for one name or value: the text's UTF-8 bytes with A-Z a-z 0-9 * - . _ kept,
// space as "+", everything else "%XX". Invalid UTF-8 is first replaced with U+FFFD.
std::string form_urlencode(std::string_view text);

// The form parser: pieces split at "&" (empty ones dropped), name and value split at the first "=",
// "+" read as a space, percent-escapes decoded, invalid UTF-8 replaced with U+FFFD.
std::vector<std::pair<std::string, std::string>> form_urlencoded_parse(std::string_view query);

}  // namespace vtn::fetch

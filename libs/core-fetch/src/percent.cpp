/*
 * Percent-encodes bytes for the different parts of a URL, and writes and reads form-encoded
 * queries. in_encode_set holds the rule for each part, percent_encode_byte applies it to one byte,
 * and the string functions loop over that. Form encoding differs in that a space is written as
 * '+', and the parser undoes this.
 */
#include "core-fetch/percent.h"

#include "core-text/ascii.h"
#include "core-text/utf8.h"

namespace vtn::fetch {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_one_of(unsigned char c, std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; }

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
  // Controls, DEL and bytes above ASCII are encoded in every set, so a UTF-8 character is escaped
  // byte by byte: C3 A9 becomes "%C3%A9".
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return is_one_of(c, " \"<>`");
    case EncodeSet::Query:
      return is_one_of(c, " \"#<>");
    case EncodeSet::SpecialQuery:
      return is_one_of(c, " \"#<>'");
    case EncodeSet::Path:
      return is_one_of(c, " \"#<>?`{}");
    case EncodeSet::Userinfo:
      return is_one_of(c, " \"#<>?`{}/:;=@[\\]^|");
    case EncodeSet::Component:
      return is_one_of(c, " \"#<>?`{}/:;=@[\\]^|$%&+,");
    case EncodeSet::FormUrlencoded:
      return is_one_of(c, " \"#<>?`{}/:;=@[\\]^|$%&+,!'()~");
  }
  // Reached only for a value outside the enum; encoding is the fallback.
  return true;
}

void percent_encode_byte(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  out.push_back('%');
  // The high half comes first: 0x2F gives "2" and then "F".
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0x0F]);
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) percent_encode_byte(out, static_cast<unsigned char>(c), set);
  return out;
}

std::string form_urlencode(std::string_view text) {
  const std::string utf8 = utf8_lossy(text);
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    // A space becomes '+', while a real '+' is in the FormUrlencoded set and becomes "%2B", so the
    // two stay distinct.
    if (c == ' ') {
      out.push_back('+');
    } else {
      percent_encode_byte(out, static_cast<unsigned char>(c), EncodeSet::FormUrlencoded);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> form_urlencoded_parse(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto decode = [](std::string_view raw) {
    std::string plus_as_space(raw);
    // This has to come before the percent-decoding; otherwise a '+' decoded from "%2B" would turn
    // into a space.
    for (char& c : plus_as_space) {
      if (c == '+') c = ' ';
    }
    return utf8_lossy(percent_decode_bytes(plus_as_space));
  };
  std::size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. Empty pieces, as in "a=1&&b=2" or
  // after a final '&', add no pair.
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view piece = query.substr(start, amp - start);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      // Only the first '=' splits: "a=b=c" gives "a" and "b=c". Without one, eq is npos, so the
      // whole piece is the name and the value is empty.
      const std::string_view name = piece.substr(0, eq);
      const std::string_view value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
      pairs.emplace_back(decode(name), decode(value));
    }
    start = amp + 1;
  }
  return pairs;
}

}  // namespace vtn::fetch

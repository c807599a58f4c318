/*
 * Parses the host part of a URL into a domain, an IPv4 or IPv6 address or an opaque name, and
 * writes it back as text. parse_host picks the route: brackets mean IPv6, an opaque host is only
 * percent-encoded, and the rest is decoded, mapped to ASCII and then tested for being an IPv4
 * address. The order matters, because the number test has to see the decoded, lower-case form. Bad
 * input gives nullopt at each stage, and parse_host passes that on.
 */
#include "core-fetch/host.h"

#include <unicode/uidna.h>

#include <memory>
#include <vector>

#include "core-fetch/percent.h"
#include "core-text/ascii.h"
#include "core-text/utf8.h"

namespace vtn::fetch {
namespace {

// The explicit length 17 is needed because the first character is NUL, which would end a plain C
// string at once.
constexpr std::string_view kForbiddenHost{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool has_forbidden_host_char(std::string_view s) { return s.find_first_of(kForbiddenHost) != std::string_view::npos; }

// Stricter than the host check: control characters, DEL and '%' are refused too. A '%' still
// present after decoding therefore fails the domain.
bool has_forbidden_domain_char(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x1F || c == '%' || c == 0x7F) return true;
  }
  return has_forbidden_host_char(s);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) { return hex_digit_value(c) >= 0; }

// Returns at least one part, so callers may use back() without a test. Empty parts are kept:
// "a..b" gives three, and "a." gives "a" and "".
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// Values above 2^32 only need to stay above it, so they saturate well below overflow.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// Reads one IPv4 part in the radix its prefix selects: "0x1f" is 31, "017" is 15 and "10" is 10.
// "08" fails because 8 is no octal digit. A bare "0x" has no digits left after the prefix and
// gives 0.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    unsigned digit = 0;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = static_cast<unsigned>(hex_digit_value(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Clamping after each digit bounds the next step to 2^40 * 16 + 15, which fits easily in 64
    // bits, so input of any length cannot wrap round to a small value.
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// Tells whether the name must be read as IPv4, looking only at the last label and ignoring one
// trailing dot.
bool ends_in_number(std::string_view s) {
  std::vector<std::string_view> parts = split_dots(s);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

// Chooses between the ICU route and plain lower-casing. Non-ASCII bytes need mapping, and labels
// that start with xn-- in either case need their Punycode checked.
bool needs_idna(std::string_view domain) {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  for (std::string_view label : split_dots(domain)) {
    if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' && label[3] == '-') {
      return true;
    }
  }
  return false;
}

struct IdnaCloser {
  void operator()(UIDNA* p) const { uidna_close(p); }
};

// Errors that the standard turns off (CheckHyphens and VerifyDnsLength are false).
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Runs ICU's UTS #46 ToASCII conversion. Call failures arrive in status and problems with the name
// in info.errors, so both have to be tested.
std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UIDNA, IdnaCloser> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
  if (U_FAILURE(status) || !idna) return std::nullopt;
  if (domain.size() > 0x3FFFFFFF) return std::nullopt;
  const auto length = static_cast<int32_t>(domain.size());
  std::string out(domain.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t written = uidna_nameToASCII_UTF8(idna.get(), domain.data(), length, out.data(),
                                                   static_cast<int32_t>(out.size()), &info, &status);
    // On overflow ICU returns the length it needs, so the second attempt gets a buffer of that
    // size plus one. A second overflow counts as a failure below.
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(written) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || written < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(written));
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain_utf8) {
  std::optional<std::string> result;
  if (needs_idna(domain_utf8)) {
    result = uts46_to_ascii(domain_utf8);
  } else {
    // All ASCII without xn-- labels: UTS #46 maps this to its lower case, and nothing fails.
    result.emplace(domain_utf8);
    for (char& c : *result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    }
  }
  if (!result || result->empty() || has_forbidden_domain_char(*result)) return std::nullopt;
  return result;
}

// Accepts one to four parts, where the last one fills all the bytes that the others leave. One
// trailing dot is allowed; an empty part elsewhere fails in parse_ipv4_number.
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers.back();
  // With n parts the last must stay below 256^(5-n). "127.1" has two, so the limit is 2^24, and
  // the sum is 1 + (127 << 24) = 0x7F000001, or 127.0.0.1.
  if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Fills the pieces from the left and notes in compress where "::" stood; the pieces after it are
// moved to the right end once the input is used up. The text comes without its brackets.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Reading past the end yields -1, which lets the parser look ahead without separate bounds
  // checks.
  const auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The "::" itself takes up one piece, which stays zero, so it stands for at least one zero
    // piece.
    ++piece;
    compress = piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the number of zeros on each side ambiguous.
      if (compress) return std::nullopt;
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(p) != -1 && is_ascii_hex(static_cast<char>(at(p)))) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(static_cast<char>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex were really the first decimal number of an embedded IPv4
      // address, so step back and read them again.
      p -= length;
      // The IPv4 tail fills two pieces, so it may start no later than piece 6.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<char>(at(p)))) return std::nullopt;
        while (at(p) != -1 && is_ascii_digit(static_cast<char>(at(p)))) {
          const auto number = static_cast<unsigned>(at(p) - '0');
          if (!v4) {
            v4 = number;
          } else if (*v4 == 0) {
            // A digit after a leading zero is refused: "0" is valid here, "01" is not.
            return std::nullopt;
          } else {
            v4 = *v4 * 10 + number;
          }
          if (*v4 > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share a piece: 192 and 168 give 192 * 0x100 + 168 = 0xC0A8. The
        // piece index moves on after the second and the fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something, so "1:" fails.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // For "1::2" the loop leaves 1 in piece 0, 2 in piece 2, compress = 2 and piece = 3. That
    // makes one swap, of pieces 7 and 2, and the zeros end up in the middle.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFFu);
    if (i > 0) out.push_back('.');
  }
  return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is compressed.
  std::size_t best_start = 8, best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // A preceding piece has already written its own colon, so one more completes the "::":
      // 1,0,0,0,0,0,0,2 becomes "1:" + ":" + "2". Only a run at the start has to write both.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = address[i];
    // The body runs at least once, so a zero piece prints "0" and not nothing.
    do {
      piece.insert(piece.begin(), kDigits[v & 0xFu]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  return out;
}

std::string Host::serialize() const {
  switch (kind) {
    case Kind::Ipv4:
      return serialize_ipv4(ipv4);
    case Kind::Ipv6:
      return "[" + serialize_ipv6(ipv6) + "]";
    case Kind::Domain:
    case Kind::Opaque:
      return name;
    case Kind::Empty:
      return {};
  }
  return {};
}

std::optional<Host> parse_host(std::string_view input, bool is_opaque) {
  Host host;
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return std::nullopt;
    host.kind = Host::Kind::Ipv6;
    host.ipv6 = *v6;
    return host;
  }
  if (is_opaque) {
    // '%' is not in this set, so escapes already in an opaque host stay as they are.
    if (has_forbidden_host_char(input)) return std::nullopt;
    host.name = percent_encode(input, EncodeSet::C0Control);
    host.kind = host.name.empty() ? Host::Kind::Empty : Host::Kind::Opaque;
    return host;
  }
  // An empty host is an error here, while an opaque one becomes Kind::Empty above.
  if (input.empty()) return std::nullopt;
  auto ascii = domain_to_ascii(utf8_lossy(percent_decode_bytes(input)));
  if (!ascii) return std::nullopt;
  if (ends_in_number(*ascii)) {
    const auto v4 = parse_ipv4(*ascii);
    if (!v4) return std::nullopt;
    host.kind = Host::Kind::Ipv4;
    host.ipv4 = *v4;
    return host;
  }
  host.kind = Host::Kind::Domain;
  host.name = std::move(*ascii);
  return host;
}

}  // namespace vtn::fetch

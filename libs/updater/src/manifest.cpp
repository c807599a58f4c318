/*
 * Turns manifest text into a Manifest for one platform and decides whether it offers an update.
 * parse_manifest bounds the nesting on the raw text, parses it, and hands the document to
 * read_manifest, which checks presence and type before each read. A manifest without an entry for
 * the platform still parses; offered_update makes that an error only when the version is newer
 * than the current one.
 */
#include "updater/manifest.h"

#include <nlohmann/json.hpp>

#include "core-result/pass_on.h"

namespace vtn::updater {
namespace {

using nlohmann::json;

// A manifest is four levels deep; anything far deeper is not one, and is refused before the parser
// recurses into it.
constexpr std::size_t kMaxDepth = 16;

// Counts open brackets in one pass without parsing. With a limit of 16, the seventeenth bracket
// open at once makes depth 17 and ends the scan. Brackets inside strings are text and do not
// count, so release notes may hold as many as they like. Mismatched or unclosed brackets are left
// for the parser to refuse.
bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // A backslash covers exactly one character. In "a\"[" the middle quote is escaped, so the
      // string goes on and the bracket is not counted; after two backslashes a quote does end the
      // string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // depth is unsigned: without the test for zero, a stray closing bracket would wrap it to a
      // huge value and the next opening one would be misjudged.
      --depth;
    }
  }
  return true;
}

// Manifest text in an error message: short, printable ASCII only.
std::string excerpt(std::string_view s) {
  constexpr std::size_t kMax = 40;
  std::string out;
  for (const char c : s.substr(0, kMax)) out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
  if (s.size() > kMax) out += "...";
  return out;
}

// Gives the errors of this parser one code and one opening phrase; `detail` names the member at
// fault.
UpdateError malformed(std::string_view detail) {
  return {UpdateErrc::MalformedManifest, "the update manifest is malformed: " + std::string(detail)};
}

// A required string member.
std::expected<std::string, UpdateError> required_string(const json& object, const std::string& key,
                                                        std::string_view where) {
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(malformed(std::string(where) + key + " is missing"));
  if (!it->is_string()) return std::unexpected(malformed(std::string(where) + key + " is not a string"));
  return it->get<std::string>();
}

// An optional string member: absent or null read as "".
std::expected<std::string, UpdateError> optional_string(const json& object, const std::string& key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::unexpected(malformed(key + " is not a string"));
  return it->get<std::string>();
}

// Stops at the first member that is missing or of the wrong type. Members it does not ask for are
// ignored, and so are the entries of other platforms, even malformed ones.
std::expected<Manifest, UpdateError> read_manifest(const json& doc, std::string_view platform) {
  if (!doc.is_object()) return std::unexpected(malformed("not a JSON object"));
  Manifest m;
  auto version = required_string(doc, "version", "");
  if (!version) return pass_on(version);
  const auto parsed = parse_version(*version);
  if (!parsed) return std::unexpected(malformed("version \"" + excerpt(*version) + "\" is not a semantic version"));
  // Moved only now, because parse_version and the error text above still read the string.
  m.version_text = std::move(*version);
  m.version = *parsed;

  auto notes = optional_string(doc, "notes");
  if (!notes) return pass_on(notes);
  m.notes = std::move(*notes);
  auto pub_date = optional_string(doc, "pub_date");
  if (!pub_date) return pass_on(pub_date);
  m.pub_date = std::move(*pub_date);

  const auto platforms = doc.find("platforms");
  if (platforms == doc.end()) return std::unexpected(malformed("platforms is missing"));
  if (!platforms->is_object()) return std::unexpected(malformed("platforms is not an object"));
  const std::string key(platform);
  const auto entry = platforms->find(key);
  // An absent entry is not malformed: the manifest is returned with `entry` empty, and
  // offered_update decides what that means.
  if (entry == platforms->end()) return m;
  // Prefix for the error texts, so a missing url reads "platforms.<key>.url is missing".
  const std::string where = "platforms." + key + ".";
  if (!entry->is_object()) return std::unexpected(malformed("platforms." + key + " is not an object"));
  auto url = required_string(*entry, "url", where);
  if (!url) return pass_on(url);
  auto signature = required_string(*entry, "signature", where);
  if (!signature) return pass_on(signature);
  if (url->empty()) return std::unexpected(malformed(where + "url is empty"));
  if (signature->empty()) return std::unexpected(malformed(where + "signature is empty"));
  m.entry = PlatformEntry{std::move(*url), std::move(*signature)};
  return m;
}

}  // namespace

std::expected<Manifest, UpdateError> parse_manifest(std::string_view json_text, std::string_view platform) {
  if (!nesting_within(json_text, kMaxDepth)) return std::unexpected(malformed("nested too deeply"));
  try {
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // before the document is read.
    const json doc = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return std::unexpected(malformed("not valid JSON"));
    return read_manifest(doc, platform);
  } catch (const std::exception&) {
    // The checks above keep the reads typed; this only stops a surprise at the boundary.
    return std::unexpected(malformed("unreadable"));
  }
}

std::expected<std::optional<Update>, UpdateError> offered_update(const Manifest& manifest, const Version& current,
                                                                 std::string_view platform) {
  // An empty optional is a success that means "nothing to offer". This test comes before the one
  // for the entry, so a program that is already current gets no error from a manifest that lacks
  // its platform.
  if (!is_newer(manifest.version, current)) return std::optional<Update>{};
  if (!manifest.entry) {
    return std::unexpected(UpdateError{UpdateErrc::NoPlatformEntry, "the update manifest offers version " +
                                                                        manifest.version_text + " but has no entry for " +
                                                                        std::string(platform)});
  }
  return std::optional<Update>{Update{.version = manifest.version_text,
                                      .notes = manifest.notes,
                                      .pub_date = manifest.pub_date,
                                      .url = manifest.entry->url,
                                      .signature = manifest.entry->signature}};
}

}  // namespace vtn::updater

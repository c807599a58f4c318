// One pass over a JSON text that checks it as nlohmann's parser does and reports its values to a SAX handler,
// building only the values the handler asks for. nlohmann's own pass keeps every character since the last
// string or number for its error messages, so a long run of brackets (megabytes of `[{},{},...]`) would be held
// once more; this pass holds nothing but the nesting.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace vtn {

// What the scan asks of its handler besides nlohmann's SAX events: whether the value about to be reported
// (or the key) is wanted. Values that are not wanted are checked and skipped, and their event carries an
// empty value of the same kind.
class ScanHandler : public nlohmann::json_sax<nlohmann::json> {
 public:
  virtual bool wants_value() const = 0;
  virtual bool wants_key() const = 0;
};

// True when `text` is one JSON value (with white space around it, after an optional UTF-8 byte order mark),
// as nlohmann::json::accept would say; the handler's events come as from nlohmann::json::sax_parse.
bool scan_json(std::string_view text, ScanHandler& handler);

}  // namespace vtn

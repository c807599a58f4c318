// Reading a web-search results page (the HTML endpoint's markup) into result records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vtn {

struct SearchResult {
  std::string title;  // the link's text: entity-decoded, tags removed, trimmed; never empty
  std::string url;    // the target address, redirect wrappers removed; always begins with "http"

  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// At most ten results in page order. Pure and total: any text gives a list, possibly empty.
// A result link is an anchor whose attributes read class="result__a" and, after it in the same tag,
// a double-quoted href; its text runs to the first "</a>" on the same line.
std::vector<SearchResult> parse_search_results(std::string_view page);

// {"title": ..., "url": ...} with the keys in that order.
void to_json(nlohmann::ordered_json& j, const SearchResult& r);

}  // namespace vtn

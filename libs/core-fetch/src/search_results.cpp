// The result links are found by hand rather than with a regular-expression engine: a backtracking
// engine recurses per character and can exhaust the stack on a long line, and the page comes from
// outside. The matcher below gives exactly the leftmost-first matches of
//   class="result__a"[^>]*?href="([^"]+)"[^>]*?>(.*?)</a>
// in time linear in the page.
#include "core-fetch/search_results.h"

#include <optional>

#include "core-fetch/percent.h"
#include "core-fetch/url.h"
#include "core-text/utf8.h"

namespace vtn {
namespace {

constexpr std::string_view kClassAttr = "class=\"result__a\"";
constexpr std::string_view kHrefAttr = "href=\"";
constexpr std::size_t kMaxResults = 10;
constexpr std::size_t npos = std::string_view::npos;

// Finds a needle at or after a position; queries that move forward reuse the last answer, so a
// run of non-decreasing queries costs one pass over the text.
class Finder {
 public:
  Finder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t next(std::size_t from) {
    if (!(valid_ && from >= from_ && from <= at_)) {
      from_ = from;
      at_ = from > text_.size() ? npos : text_.find(needle_, from);
      valid_ = true;
    }
    return at_;
  }

 private:
  std::string_view text_, needle_;
  bool valid_ = false;
  std::size_t from_ = 0, at_ = 0;
};

struct LinkMatch {
  std::size_t href_at = 0;    // where href=" starts
  std::string_view href;      // group 1
  std::string_view inner;     // group 2
  std::size_t end = 0;        // just after </a>
};

class LinkMatcher {
 public:
  explicit LinkMatcher(std::string_view page)
      : page_(page), cls_(page, kClassAttr), href_(page, kHrefAttr), tag_end_(page, ">"),
        quote_(page, "\""), attr_end_(page, ">"), close_(page, "</a>"), line_end_(page, "\n") {}

  // The next match starting at or after `from`.
  std::optional<LinkMatch> next(std::size_t from) {
    while (true) {
      const std::size_t start = cls_.next(from);
      if (start == npos) return std::nullopt;
      const std::size_t attrs = start + kClassAttr.size();
      // [^>]*? cannot pass the first ">" after the class attribute.
      const std::size_t tag_end = tag_end_.next(attrs);
      const std::optional<LinkMatch> m = first_complete_href(attrs);
      if (m && m->href_at < tag_end) return m;
      from = start + 1;
    }
  }

 private:
  // What follows href=" depends only on where it stands, so each candidate is judged once.
  std::optional<LinkMatch> complete_from(std::size_t href_at) {
    const std::size_t value = href_at + kHrefAttr.size();
    const std::size_t quote = quote_.next(value);
    if (quote == npos || quote == value) return std::nullopt;
    const std::size_t open_end = attr_end_.next(quote + 1);
    if (open_end == npos) return std::nullopt;
    const std::size_t close = close_.next(open_end + 1);
    if (close == npos) return std::nullopt;
    if (line_end_.next(open_end + 1) < close) return std::nullopt;  // "." stops at a line feed
    return LinkMatch{href_at, page_.substr(value, quote - value), page_.substr(open_end + 1, close - open_end - 1),
                     close + 4};
  }

  // The first href=" at or after `from` whose rest of the pattern matches.
  std::optional<LinkMatch> first_complete_href(std::size_t from) {
    if (cached_ && from >= cached_from_ && (!cached_match_ || from <= cached_match_->href_at)) return cached_match_;
    cached_ = true;
    cached_from_ = from;
    cached_match_.reset();
    for (std::size_t at = href_.next(from); at != npos; at = href_.next(at + 1)) {
      if (auto m = complete_from(at)) {
        cached_match_ = m;
        break;
      }
    }
    return cached_match_;
  }

  std::string_view page_;
  Finder cls_, href_, tag_end_, quote_, attr_end_, close_, line_end_;
  bool cached_ = false;
  std::size_t cached_from_ = 0;
  std::optional<LinkMatch> cached_match_;
};

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, pos)) {
    out.append(s, pos, at - pos);
    out.append(to);
    pos = at + from.size();
  }
  out.append(s, pos);
  s = std::move(out);
}

// Removes every "<...>"; a "<" with no ">" after it stays, and so does everything after it.
std::string strip_tags(std::string_view s) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t lt = s.find('<', pos);
    const std::size_t gt = lt == npos ? npos : s.find('>', lt + 1);
    if (gt == npos) break;
    out.append(s.substr(pos, lt - pos));
    pos = gt + 1;
  }
  out.append(s.substr(pos));
  return out;
}

std::string result_url(std::string_view raw) {
  std::string href(raw);
  replace_all(href, "&amp;", "&");
  if (href.starts_with("//")) href.insert(0, "https:");
  if (const auto parsed = fetch::parse_url(href); parsed && parsed->query) {
    for (auto& [name, value] : fetch::form_urlencoded_parse(*parsed->query)) {
      if (name == "uddg") {
        href = std::move(value);
        break;
      }
    }
  }
  return href;
}

std::string result_title(std::string_view raw) {
  std::string title(raw);
  replace_all(title, "&amp;", "&");
  replace_all(title, "&#x27;", "'");
  replace_all(title, "&#39;", "'");
  replace_all(title, "&quot;", "\"");
  replace_all(title, "&lt;", "<");
  replace_all(title, "&gt;", ">");
  return std::string(trim_white_space(strip_tags(title)));
}

}  // namespace

std::vector<SearchResult> parse_search_results(std::string_view page) {
  std::vector<SearchResult> results;
  LinkMatcher matcher(page);
  std::size_t from = 0;
  while (results.size() < kMaxResults) {
    const std::optional<LinkMatch> m = matcher.next(from);
    if (!m) break;
    from = m->end;
    std::string url = result_url(m->href);
    if (!url.starts_with("http")) continue;
    std::string title = result_title(m->inner);
    if (title.empty()) continue;
    results.push_back({std::move(title), std::move(url)});
  }
  return results;
}

void to_json(nlohmann::ordered_json& j, const SearchResult& r) {
  j = nlohmann::ordered_json{{"title", r.title}, {"url", r.url}};
}

}  // namespace vtn

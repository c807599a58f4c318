/*
 * Pins down URL parsing and serialization with table-driven cases. The large table runs each input
 * through parse_url, with a base where the row has one, and compares the href or expects a
 * refusal; accepted results are parsed again to show that the output is stable. The smaller tests
 * look at what an href alone does not show: host kind, origin, effective port, the form without
 * fragment and parse_host by itself. The tests share no mutable state, so they can run in any
 * order.
 */
#include "core-fetch/url.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vtn::fetch {
namespace {

using namespace std::string_view_literals;

struct UrlCase {
  std::string_view input;
  const char* base;  // nullptr: parsed as an absolute URL
  const char* href;  // nullptr: the parser must fail
};

// Expected values were produced once by Node's WHATWG URL (node 20) from the same inputs.
// Left out: a label of Arabic-Indic digits alone, which Node accepts and UTS #46's bidi rule refuses.
constexpr UrlCase kCases[] = {
    {"http://a/^{}|`"sv, nullptr, "http://a/^%7B%7D|%60"},
    {"http://a/?^'{}|`\"<>"sv, nullptr, "http://a/?^%27{}|`%22%3C%3E"},
    {"http://a/#^{}|`\"<> x"sv, nullptr, "http://a/#^{}|%60%22%3C%3E%20x"},
    {"foo:/.//x"sv, nullptr, "foo:/.//x"},
    {"http://[::ffff:127.0.0.1]/"sv, nullptr, "http://[::ffff:7f00:1]/"},
    {"http://0x7f.1/"sv, nullptr, "http://127.0.0.1/"},
    {"http://0177.0.0.1/"sv, nullptr, "http://127.0.0.1/"},
    {"http://2130706433/"sv, nullptr, "http://127.0.0.1/"},
    {"http://0x7F000001/"sv, nullptr, "http://127.0.0.1/"},
    {"http://127.1/"sv, nullptr, "http://127.0.0.1/"},
    {"http://127.0.1/"sv, nullptr, "http://127.0.0.1/"},
    {"http://0/"sv, nullptr, "http://0.0.0.0/"},
    {"http://0x/"sv, nullptr, "http://0.0.0.0/"},
    {"http://00/"sv, nullptr, "http://0.0.0.0/"},
    {"http://1.2.3.4.5/"sv, nullptr, nullptr},
    {"http://1.2.3.09/"sv, nullptr, nullptr},
    {"http://foo.09/"sv, nullptr, nullptr},
    {"http://foo.0x/"sv, nullptr, nullptr},
    {"http://09.foo/"sv, nullptr, "http://09.foo/"},
    {"http://1.2.3.4./"sv, nullptr, "http://1.2.3.4/"},
    {"http://1.2.3.4../"sv, nullptr, "http://1.2.3.4../"},
    {"http://EXAMPLE.com./"sv, nullptr, "http://example.com./"},
    {"http://a..b/"sv, nullptr, "http://a..b/"},
    {"http://%41.com/"sv, nullptr, "http://a.com/"},
    {"http://%zz.com/"sv, nullptr, nullptr},
    {"http://xn--a.com/"sv, nullptr, nullptr},
    {"http://ex%00ample/"sv, nullptr, nullptr},
    {"http://a_b.com/"sv, nullptr, "http://a_b.com/"},
    {"http://-a-.com/"sv, nullptr, "http://-a-.com/"},
    {"http://ab--c.com/"sv, nullptr, "http://ab--c.com/"},
    {"http://xn--ls8h.la/"sv, nullptr, "http://xn--ls8h.la/"},
    {"http://\360\237\222\251.la/"sv, nullptr, "http://xn--ls8h.la/"},
    {"http://a.b.c.d.e.f.1/"sv, nullptr, nullptr},
    {"http://0x100000000/"sv, nullptr, nullptr},
    {"http://4294967295/"sv, nullptr, "http://255.255.255.255/"},
    {"http://4294967296/"sv, nullptr, nullptr},
    {"http://256.0.0.1/"sv, nullptr, nullptr},
    {"http://1.256/"sv, nullptr, "http://1.0.1.0/"},
    {"http://1.65536/"sv, nullptr, "http://1.1.0.0/"},
    {"http://999999999999999999999999/"sv, nullptr, nullptr},
    {"mailto:a?uddg=1"sv, nullptr, "mailto:a?uddg=1"},
    {"a:b c?d e#f g"sv, nullptr, "a:b c?d%20e#f%20g"},
    {"http://user:pa@ss@h/"sv, nullptr, "http://user:pa%40ss@h/"},
    {"http://us er:p:w@h/"sv, nullptr, "http://us%20er:p%3Aw@h/"},
    {"http:\\\\h\\p"sv, nullptr, "http://h/p"},
    {"http://h:080/"sv, nullptr, "http://h/"},
    {"http://h:65536/"sv, nullptr, nullptr},
    {"http://h:65535/"sv, nullptr, "http://h:65535/"},
    {"https://h:443/"sv, nullptr, "https://h/"},
    {"http://h:443/"sv, nullptr, "http://h:443/"},
    {"http://h:1a/"sv, nullptr, nullptr},
    {"http://[1:2:3:4:5:6:7:8]/"sv, nullptr, "http://[1:2:3:4:5:6:7:8]/"},
    {"http://[1::]/"sv, nullptr, "http://[1::]/"},
    {"http://[::]/"sv, nullptr, "http://[::]/"},
    {"http://[::1]/"sv, nullptr, "http://[::1]/"},
    {"http://[::1.2.3.4]/"sv, nullptr, "http://[::102:304]/"},
    {"http://[1:0:0:2:0:0:0:3]/"sv, nullptr, "http://[1:0:0:2::3]/"},
    {"http://[0:0:1:0:0:1:0:0]/"sv, nullptr, "http://[::1:0:0:1:0:0]/"},
    {"http://[1:2:3:4:5:6:1.2.3.4]/"sv, nullptr, "http://[1:2:3:4:5:6:102:304]/"},
    {"http://[::1.2.3]/"sv, nullptr, nullptr},
    {"http://[::01.2.3.4]/"sv, nullptr, nullptr},
    {"http://[::1.2.3.256]/"sv, nullptr, nullptr},
    {"http://[1:2:3:4:5:6:7:8:9]/"sv, nullptr, nullptr},
    {"http://[1::2::3]/"sv, nullptr, nullptr},
    {"http://[:1]/"sv, nullptr, nullptr},
    {"http://[1:]/"sv, nullptr, nullptr},
    {"http://[FE80::1]/"sv, nullptr, "http://[fe80::1]/"},
    {"http://[fc00::1]/"sv, nullptr, "http://[fc00::1]/"},
    {"http://[fd12::1]/"sv, nullptr, "http://[fd12::1]/"},
    {"http://[2001:DB8::1]/"sv, nullptr, "http://[2001:db8::1]/"},
    {"http://[0:0:0:0:0:ffff:7f00:1]/"sv, nullptr, "http://[::ffff:7f00:1]/"},
    {"http://[::1]:8080/"sv, nullptr, "http://[::1]:8080/"},
    {"http://[::1/"sv, nullptr, nullptr},
    {"http://::1]/"sv, nullptr, nullptr},
    {"file:///C|/x"sv, nullptr, "file:///C:/x"},
    {"file://localhost/x"sv, nullptr, "file:///x"},
    {"file://h/x"sv, nullptr, "file://h/x"},
    {"file:/x/../y"sv, nullptr, "file:///y"},
    {"file:c:\\x"sv, nullptr, "file:///c:/x"},
    {"http://a/b/../../c/./d/%2e%2E/e"sv, nullptr, "http://a/c/e"},
    {"http://a/b/.%2e/c"sv, nullptr, "http://a/c"},
    {"http://a/%2e"sv, nullptr, "http://a/"},
    {"http://a/b/.."sv, nullptr, "http://a/"},
    {"http://fa\303\237.de/"sv, nullptr, "http://xn--fa-hia.de/"},
    {"http://a\342\200\215b.com/"sv, nullptr, nullptr},
    {"http://\327\220a.com/"sv, nullptr, nullptr},
    {"http://\357\274\245\357\274\270\357\274\241\357\274\255\357\274\260\357\274\254\357\274\245\343\200\202com/"sv, nullptr, "http://example.com/"},
    {"http://\357\274\221\357\274\222\357\274\227.\357\274\220.\357\274\220.\357\274\221/"sv, nullptr, "http://127.0.0.1/"},
    {"http://xn--/"sv, nullptr, nullptr},
    {"http://xn--zz/"sv, nullptr, nullptr},
    {"http://a%2Eb/"sv, nullptr, "http://a.b/"},
    {"http://%31%32%37.1/"sv, nullptr, "http://127.0.0.1/"},
    {"http://%C3%BC.de/"sv, nullptr, "http://xn--tda.de/"},
    {"http://%FF.de/"sv, nullptr, nullptr},
    {"http:/h/p"sv, nullptr, "http://h/p"},
    {"http:h"sv, nullptr, "http://h/"},
    {"HTTP://H/"sv, nullptr, "http://h/"},
    {"http://h/p?q#f"sv, nullptr, "http://h/p?q#f"},
    {"ws://x"sv, nullptr, "ws://x/"},
    {"http://a:b@/"sv, nullptr, nullptr},
    {"http://@h/"sv, nullptr, "http://h/"},
    {"http:///"sv, nullptr, nullptr},
    {"http://h:/"sv, nullptr, "http://h/"},
    {"https://h:0/"sv, nullptr, "https://h:0/"},
    {"  http://h/ \011"sv, nullptr, "http://h/"},
    {"ht\012tp://h/p\011q"sv, nullptr, "http://h/pq"},
    {"http://h/\303\251?\303\251#\303\251"sv, nullptr, "http://h/%C3%A9?%C3%A9#%C3%A9"},
    {"https://h/?a'b"sv, nullptr, "https://h/?a%27b"},
    {"foo://h/?a'b"sv, nullptr, "foo://h/?a'b"},
    {"foo://%41/"sv, nullptr, "foo://%41/"},
    {"foo://a b/"sv, nullptr, nullptr},
    {"foo://[::1]/"sv, nullptr, "foo://[::1]/"},
    {"foo://"sv, nullptr, "foo://"},
    {"foo:"sv, nullptr, "foo:"},
    {"foo:///x"sv, nullptr, "foo:///x"},
    {"javascript:alert(1)"sv, nullptr, "javascript:alert(1)"},
    {"data:text/plain,hi"sv, nullptr, "data:text/plain,hi"},
    {"ftp://h:21/"sv, nullptr, "ftp://h/"},
    {"1http://h/"sv, nullptr, nullptr},
    {"h%74tp://h/"sv, nullptr, nullptr},
    {"http://a<b/"sv, nullptr, nullptr},
    {"http://a^b/"sv, nullptr, nullptr},
    {"http://a|b/"sv, nullptr, nullptr},
    {"http://a%25b/"sv, nullptr, nullptr},
    {"http://a%2fb/"sv, nullptr, nullptr},
    {"http://evil.com#@good.com/"sv, nullptr, "http://evil.com/#@good.com/"},
    {"http://good.com\\@evil.com/"sv, nullptr, "http://good.com/@evil.com/"},
    {"http://localhost./"sv, nullptr, "http://localhost./"},
    {"http://LOCALHOST/"sv, nullptr, "http://localhost/"},
    {"http://foo.localhost/"sv, nullptr, "http://foo.localhost/"},
    {"http://10.example/"sv, nullptr, "http://10.example/"},
    {"http://xn--fa-hia.de/"sv, nullptr, "http://xn--fa-hia.de/"},
    {"http://\302\255.com/"sv, nullptr, "http://.com/"},
    {"http://a\302\255b.com/"sv, nullptr, "http://ab.com/"},
    {"http://."sv, nullptr, "http://./"},
    {"http://../"sv, nullptr, "http://../"},
    {"http://[::127.0.0.1]/"sv, nullptr, "http://[::7f00:1]/"},
    {"http://0.0.0.0/"sv, nullptr, "http://0.0.0.0/"},
    {"http://0x0.0/"sv, nullptr, "http://0.0.0.0/"},
    {"http://172.16.0.1/"sv, nullptr, "http://172.16.0.1/"},
    {"http://+1/"sv, nullptr, "http://+1/"},
    {"http://1e1/"sv, nullptr, "http://1e1/"},
    {"https://x/\000y"sv, nullptr, "https://x/%00y"},
    {"http://\000h/"sv, nullptr, nullptr},
    {"http://h\177/"sv, nullptr, nullptr},
    {"//x/y"sv, "http://a/b", "http://x/y"},
    {"/p?q"sv, "http://a:81/b/c", "http://a:81/p?q"},
    {"q"sv, "http://a/b/c", "http://a/b/q"},
    {"../x"sv, "http://a/b/c/d", "http://a/b/x"},
    {"http:z"sv, "http://a/b/c", "http://a/b/z"},
    {"https:z"sv, "http://a/b/c", "https://z/"},
    {"?y"sv, "http://a/b?x#f", "http://a/b?y"},
    {"#g"sv, "http://a/b?x", "http://a/b?x#g"},
    {"\\\\evil/x"sv, "https://a/b", "https://evil/x"},
    {""sv, "http://a/b#f", "http://a/b"},
    {"/\\evil"sv, "https://a/b", "https://evil/"},
    {"ftp://x/"sv, "https://a/", "ftp://x/"},
    {"//127.0.0.1:9/"sv, "https://a.test/", "https://127.0.0.1:9/"},
    {" /sp ace"sv, "http://a/", "http://a/sp%20ace"},
    {".."sv, "http://a/b/c/", "http://a/b/"},
    {"mailto:x"sv, "http://a/", "mailto:x"},
    {"http://"sv, "http://a/", nullptr},
    {"http:"sv, "http://a/b", "http://a/b"},
    {"#"sv, "foo:bar", "foo:bar#"},
    {"x"sv, "foo:bar", nullptr},
};

TEST(ParseUrl, MatchesTheStandardOnTheVectorTable) {
  for (const UrlCase& c : kCases) {
    // Declared inside the loop so that a base from one row cannot leak into the next, and so that
    // it outlives the parse that points to it.
    std::optional<Url> base;
    if (c.base) {
      base = parse_url(c.base);
      // An unusable base would make the row meaningless. ASSERT leaves the whole test, so later
      // rows are not checked after such a failure, whereas the EXPECT lines let the loop go on.
      ASSERT_TRUE(base) << c.base;
    }
    const auto url = parse_url(c.input, base ? &*base : nullptr);
    if (!c.href) {
      // The message is evaluated only when the expectation fails, which is exactly when `url`
      // holds a value, so reading its href here is valid.
      EXPECT_FALSE(url) << "accepted " << c.input << " as " << url->href();
      continue;
    }
    // Has to be fatal, since the lines below dereference the result.
    ASSERT_TRUE(url) << "refused " << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
    // The serialization reads back to itself.
    const auto again = parse_url(url->href());
    // Parsed without the base on purpose: even a relative input must serialize to an absolute URL
    // that stands alone.
    ASSERT_TRUE(again) << url->href();
    EXPECT_EQ(again->href(), url->href());
  }
}

// Different spellings of one address must end up as the same kind and text: 0x7f and octal 0177
// are both 127, and 2130706433 is 127 * 2^24 + 1. A test on the raw input would miss these forms.
TEST(ParseUrl, HostKindsAndNumericForms) {
  struct Case {
    std::string_view input;
    Host::Kind kind;
    std::string_view host;
  } const cases[] = {
      {"http://2130706433/", Host::Kind::Ipv4, "127.0.0.1"},
      {"http://0x7f.1/", Host::Kind::Ipv4, "127.0.0.1"},
      {"http://0177.0.0.1/", Host::Kind::Ipv4, "127.0.0.1"},
      {"http://[0:0::1]/", Host::Kind::Ipv6, "[::1]"},
      {"http://Example.COM/", Host::Kind::Domain, "example.com"},
      {"foo://Example.COM/", Host::Kind::Opaque, "Example.COM"},
      {"foo:///x", Host::Kind::Empty, ""},
      {"file:///x", Host::Kind::Empty, ""},
  };
  for (const Case& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url && url->host) << c.input;
    // The kind depends on the scheme as well as the text. "Example.COM" is a Domain under http and
    // is lowered, but Opaque under foo, where its case survives.
    EXPECT_EQ(url->host->kind, c.kind) << c.input;
    // host_text keeps the brackets of an IPv6 address and uses its compressed form, so "[0:0::1]"
    // reads "[::1]".
    EXPECT_EQ(url->host_text(), c.host) << c.input;
  }
}

// The origin leaves out a port that is the scheme's default, but port_or_default still reports it:
// ":443" vanishes from the https origin while the port stays 443. Schemes without a tuple origin,
// here mailto and file, give the text "null" and port 0.
TEST(ParseUrl, OriginAndPort) {
  struct Case {
    std::string_view input;
    std::string_view origin;
    std::uint16_t port;
  } const cases[] = {
      {"HTTPS://Assets.Example.com:443/a?b#c", "https://assets.example.com", 443},
      {"http://a.example:8080/", "http://a.example:8080", 8080},
      {"http://a.example/", "http://a.example", 80},
      {"https://[::1]:9/", "https://[::1]:9", 9},
      {"mailto:x@y", "null", 0},
      {"file:///etc/passwd", "null", 0},
  };
  for (const Case& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
    EXPECT_EQ(url->port_or_default(), c.port) << c.input;
  }
}

// The path and the query both contain a space, so the expected text also shows that each is
// percent-encoded to %20 and that the query stays when "#frag" goes.
TEST(ParseUrl, WireFormDropsOnlyTheFragment) {
  const auto url = parse_url("https://h.example/p a?q=1 2#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href_without_fragment(), "https://h.example/p%20a?q=1%202");
}

// The second argument selects opaque parsing, as used for non-special schemes; false selects the
// rules for schemes such as http.
TEST(ParseHost, OpaqueAndSpecialDiffer) {
  // Non-special hosts keep their case and percent-escapes and refuse forbidden code points.
  EXPECT_EQ(parse_host("A%41", true)->serialize(), "A%41");
  // The escape is decoded first, so "A%41" becomes "AA", and lowering then gives "aa".
  EXPECT_EQ(parse_host("A%41", false)->serialize(), "aa");
  // A space is a forbidden host code point, so opaque parsing refuses it rather than escaping it.
  EXPECT_FALSE(parse_host("a b", true));
  EXPECT_FALSE(parse_host("", false));
  // An opening bracket commits the parser to IPv6, and without the closing one the host is refused
  // instead of being read as a name.
  EXPECT_FALSE(parse_host("[::1", false));
}

TEST(ParseUrl, InvalidUtf8IsReadAsReplacementCharacter) {
  // 0xFF cannot occur in UTF-8, and 0xC3 starts a two-byte sequence that the input cuts short.
  // They are separate errors, so two replacement characters are expected.
  const auto url = parse_url("http://h.example/\xFF\xC3");
  ASSERT_TRUE(url);
  // U+FFFD is EF BF BD in UTF-8, and each of those bytes is percent-encoded in the path.
  EXPECT_EQ(url->href(), "http://h.example/%EF%BF%BD%EF%BF%BD");
  // In a host the same byte is an error: the replacement character is not allowed in a domain
  // name, so the whole URL is refused rather than repaired.
  EXPECT_FALSE(parse_url("http://\xFF.example/"));
}

}  // namespace
}  // namespace vtn::fetch

/*
 * Table-driven checks of the rules that keep a download on public hosts. The URL check runs on raw
 * text, and its result is reduced to one of three verdicts, compared by name so a mismatch reads
 * as words. Further tests take the 172 host text rule, the choice to follow or stop at a redirect,
 * and the numeric address checks. The tests share no state, so their order does not matter.
 */
#include "core-fetch/guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vtn {
namespace {

enum class Verdict { Ok, InvalidUrl, HostNotAllowed };

// An accepted URL gives Ok; whatever error is not InvalidUrl reads as HostNotAllowed, so a row
// cannot tell a further error code apart without a new branch here.
Verdict verdict(std::string_view text) {
  const auto r = validate_public_url(text);
  if (r) return Verdict::Ok;
  return r.error() == FetchError::InvalidUrl ? Verdict::InvalidUrl : Verdict::HostNotAllowed;
}

const char* name(Verdict v) {
  switch (v) {
    case Verdict::Ok: return "Ok";
    case Verdict::InvalidUrl: return "InvalidUrl";
    case Verdict::HostNotAllowed: return "HostNotAllowed";
  }
  // Reached for a value outside the enumerators above, as the switch has no default.
  return "?";
}

TEST(ValidatePublicUrl, Table) {
  struct Case {
    const char* url;
    Verdict want;
  } const cases[] = {
      // Not an absolute http(s) URL.
      {"", Verdict::InvalidUrl},
      {"not a url", Verdict::InvalidUrl},
      {"/relative/path", Verdict::InvalidUrl},
      {"ftp://example.com/form.pdf", Verdict::InvalidUrl},
      {"file:///etc/passwd", Verdict::InvalidUrl},
      {"data:application/pdf;base64,AAAA", Verdict::InvalidUrl},
      {"javascript:alert(1)", Verdict::InvalidUrl},
      {"http://", Verdict::InvalidUrl},
      {"http://exa mple.com/", Verdict::InvalidUrl},
      {"http://[::1/", Verdict::InvalidUrl},
      {"http://256.0.0.1/", Verdict::InvalidUrl},
      {"HTTPS://Example.COM/Form.pdf", Verdict::Ok},
      {"https://example.com:8443/a?b#c", Verdict::Ok},
      // Names.
      {"http://localhost/", Verdict::HostNotAllowed},
      {"http://LocalHost:8080/", Verdict::HostNotAllowed},
      {"http://localhost./", Verdict::HostNotAllowed},
      {"http://localhost../", Verdict::HostNotAllowed},
      {"http://app.localhost/", Verdict::HostNotAllowed},
      {"http://app.LOCALHOST./", Verdict::HostNotAllowed},
      {"http://printer.local/", Verdict::HostNotAllowed},
      {"http://printer.local./", Verdict::HostNotAllowed},
      {"http://metadata.google.internal/", Verdict::HostNotAllowed},
      {"http://db.internal./", Verdict::HostNotAllowed},
      {"http://%6c%6f%63%61%6c%68%6f%73%74/", Verdict::HostNotAllowed},
      {"http://ｌｏｃａｌｈｏｓｔ/", Verdict::HostNotAllowed},
      {"http://intranet.localnet/", Verdict::Ok},
      {"http://localhost.example.com/", Verdict::Ok},
      {"http://example.com./", Verdict::Ok},
      {"http://10.example.com/", Verdict::HostNotAllowed},
      {"http://127.evil.example/", Verdict::HostNotAllowed},
      {"http://192.168.example/", Verdict::HostNotAllowed},
      {"http://172.20.example/", Verdict::HostNotAllowed},
      {"http://172.example/", Verdict::Ok},
      // IPv4 in every form the standard reads.
      {"http://0.0.0.0/", Verdict::HostNotAllowed},
      {"http://0/", Verdict::HostNotAllowed},
      {"http://127.0.0.1/", Verdict::HostNotAllowed},
      {"http://127.255.255.254:9/", Verdict::HostNotAllowed},
      {"http://2130706433/", Verdict::HostNotAllowed},
      {"http://0x7f000001/", Verdict::HostNotAllowed},
      {"http://0x7f.1/", Verdict::HostNotAllowed},
      {"http://0177.0.0.1/", Verdict::HostNotAllowed},
      {"http://127.1/", Verdict::HostNotAllowed},
      {"http://127.0.0.1./", Verdict::HostNotAllowed},
      {"http://%31%32%37.0.0.1/", Verdict::HostNotAllowed},
      {"http://１２７.０.０.１/", Verdict::HostNotAllowed},
      {"http://10.1.2.3/", Verdict::HostNotAllowed},
      {"http://012.1.2.3/", Verdict::HostNotAllowed},
      {"http://167772161/", Verdict::HostNotAllowed},
      {"http://192.168.0.1/", Verdict::HostNotAllowed},
      {"http://0xc0.0xa8.0.1/", Verdict::HostNotAllowed},
      {"http://169.254.1.1/", Verdict::HostNotAllowed},
      {"http://169.254.169.254/latest/meta-data/", Verdict::HostNotAllowed},
      {"http://172.16.0.1/", Verdict::HostNotAllowed},
      {"http://172.31.255.255/", Verdict::HostNotAllowed},
      {"http://0xac.0x1f.0.1/", Verdict::HostNotAllowed},
      {"http://172.15.0.1/", Verdict::Ok},
      {"http://172.32.0.1/", Verdict::Ok},
      {"http://93.184.216.34/", Verdict::Ok},
      {"http://1572395042/", Verdict::Ok},
      // IPv6.
      {"http://[::1]/", Verdict::HostNotAllowed},
      {"http://[0:0:0:0:0:0:0:1]:80/", Verdict::HostNotAllowed},
      {"http://[::]/", Verdict::HostNotAllowed},
      {"http://[fe80::1]/", Verdict::HostNotAllowed},
      {"http://[FEBF::1]/", Verdict::HostNotAllowed},
      {"http://[fc00::1]/", Verdict::HostNotAllowed},
      {"http://[fd12::1]/", Verdict::HostNotAllowed},
      {"http://[::ffff:127.0.0.1]/", Verdict::HostNotAllowed},
      {"http://[::ffff:8.8.8.8]/", Verdict::HostNotAllowed},
      {"http://[fec0::1]/", Verdict::Ok},
      {"http://[2001:db8::1]/", Verdict::Ok},
  };
  for (const Case& c : cases) {
    // The URL labels the failing row, and EXPECT lets the loop go on to the rest.
    EXPECT_STREQ(name(verdict(c.url)), name(c.want)) << c.url;
  }
}

TEST(ValidatePublicUrl, ReturnsTheParsedUrl) {
  // Outer blanks go, scheme and host turn lower case, port 80 is dropped as the http default, and
  // /a/../b resolves to /b, while query and fragment stay.
  const auto url = validate_public_url("  HTTP://Example.COM:80/a/../b?x#y ");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "http://example.com/b?x#y");
}

TEST(IsPrivate172Host, Table) {
  struct Case {
    const char* host;
    bool want;
  } const cases[] = {
      {"172.16.0.1", true},  {"172.31.255.255", true}, {"172.15.0.1", false}, {"172.32.0.1", false},
      {"172.016.0.1", true}, {"172.+20.x", true},      {"172.-20.x", false},  {"172.+.x", false},
      {"172..x", false},     {"172.20", false},        {"172.256.0.1", false}, {"172.1a.0.1", false},
      {"173.16.0.1", false}, {"172.0000000000000000000020.1", true},        {"172.99999999999.1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_private_172_host(c.host), c.want) << c.host;
}

TEST(RedirectGuard, FollowsUpToFourAndOnlyToPublicTargets) {
  std::vector<std::string> visited;
  for (int n = 1; n <= 5; ++n) {
    // Grows by one address per round, so the guard sees one to five visited URLs: with four it
    // still follows, with five it stops.
    visited.push_back("https://hop" + std::to_string(n) + ".example/");
    const RedirectAction want = n <= 4 ? RedirectAction::Follow : RedirectAction::Stop;
    EXPECT_EQ(redirect_guard("https://next.example/", visited), want) << "visited " << n;
  }
  // One visited address is well under the limit, so the stops below come from the target itself.
  const std::vector<std::string> one{"https://a.example/"};
  EXPECT_EQ(redirect_guard("http://127.0.0.1/", one), RedirectAction::Stop);
  EXPECT_EQ(redirect_guard("http://2130706433/", one), RedirectAction::Stop);
  EXPECT_EQ(redirect_guard("file:///etc/passwd", one), RedirectAction::Stop);
  EXPECT_EQ(redirect_guard("not a url", one), RedirectAction::Stop);
}

// The first octet sits in the top byte, so 0xAC100001 is 172.16.0.1. Rows pair the edges of a
// range: 0xAC1FFFFF is the last refused address of that block and 0xAC200000 the first public one
// after it.
TEST(ConnectTimeCheck, Ipv4Ranges) {
  struct Case {
    std::uint32_t address;
    bool is_public;
  } const cases[] = {
      {0x00000000, false}, {0x00FFFFFF, false}, {0x7F000001, false}, {0x7FFFFFFF, false},
      {0x0A000001, false}, {0xAC100001, false}, {0xAC1FFFFF, false}, {0xC0A80101, false},
      {0xA9FEA9FE, false}, {0x01000000, true},  {0x80000000, true},  {0xAC0FFFFF, true},
      {0xAC200000, true},  {0xC0A90000, true},  {0x5DB8D822, true},  {0xFFFFFFFF, true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_public_ipv4(c.address), c.is_public) << std::hex << c.address;
}

// Groups are listed left to right. The link-local block runs from FE80 to FEBF, which makes FEC0
// public. An IPv4-mapped address needs five zero groups before FFFF, so the last row, with a 1 in
// the fifth group, is not treated as one.
TEST(ConnectTimeCheck, Ipv6Ranges) {
  using A = std::array<std::uint16_t, 8>;
  struct Case {
    A address;
    bool is_public;
  } const cases[] = {
      {A{0, 0, 0, 0, 0, 0, 0, 0}, false},
      {A{0, 0, 0, 0, 0, 0, 0, 1}, false},
      {A{0, 0, 0, 0, 0, 0xFFFF, 0x7F00, 1}, false},
      {A{0xFE80, 0, 0, 0, 0, 0, 0, 1}, false},
      {A{0xFEBF, 0, 0, 0, 0, 0, 0, 1}, false},
      {A{0xFC00, 0, 0, 0, 0, 0, 0, 1}, false},
      {A{0xFDFF, 0, 0, 0, 0, 0, 0, 1}, false},
      {A{0xFEC0, 0, 0, 0, 0, 0, 0, 1}, true},
      {A{0x2001, 0x0DB8, 0, 0, 0, 0, 0, 1}, true},
      {A{0, 0, 0, 0, 0, 0, 0, 2}, true},
      {A{0, 0, 0, 0, 1, 0xFFFF, 0, 1}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_public_ipv6(c.address), c.is_public) << fetch::serialize_ipv6(c.address);
}

TEST(FetchError, MessageTexts) {
  EXPECT_EQ(message(FetchError::InvalidUrl), "not a valid http(s) URL");
  EXPECT_EQ(message(FetchError::HostNotAllowed), "host is not allowed (private/loopback/link-local)");
  EXPECT_EQ(message(FetchError::RequestFailed), "the download request failed");
  EXPECT_EQ(message(FetchError::TooLarge), "the file is larger than the 26214400 byte limit");
  // 25 * 1024 * 1024 is 26214400, the number spelled out in the TooLarge text, so a new limit must
  // change both.
  EXPECT_EQ(MAX_DOWNLOAD_BYTES, 25u * 1024 * 1024);
}

}  // namespace
}  // namespace vtn

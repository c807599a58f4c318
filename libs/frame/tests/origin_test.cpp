#include "origin.h"

#include <gtest/gtest.h>

namespace vtn::frame {
namespace {

TEST(OriginOf, NormalisesSchemeHostAndDefaultPorts) {
  struct Case {
    const char* uri;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"app://localhost/index.html", "app://localhost"},
      {"APP://LocalHost/x?y#z", "app://localhost"},
      {"app://localhost", "app://localhost"},
      {"http://example.com:80/a", "http://example.com"},
      {"https://example.com:443/a", "https://example.com"},
      {"https://example.com:8443/a", "https://example.com:8443"},
      {"http://user:pw@example.com/a", "http://example.com"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://[::1]/", "http://[::1]"},
      {"blob:app://localhost/5f0c-11", "app://localhost"},
      {"blob:http://evil.test/1", "http://evil.test"},
      {"app://localhost.evil.test/", "app://localhost.evil.test"},
      {"data:text/html,hi", std::nullopt},
      {"about:blank", std::nullopt},
      {"mailto:a@b.c", std::nullopt},
      {"http:///nohost", std::nullopt},
      {"http://host:12x/", std::nullopt},
      {"localhost/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_of(c.uri), c.origin) << c.uri;
}

TEST(JudgeNavigation, StaysOnOurOriginAndSendsClickedWebLinksOut) {
  struct Case {
    const char* uri;
    bool clicked;
    Navigation verdict;
  };
  const Case cases[] = {
      {"app://localhost/index.html", false, Navigation::allow},
      {"app://localhost/other.html#x", true, Navigation::allow},
      {"blob:app://localhost/2b1c", true, Navigation::allow},
      {"about:blank", false, Navigation::allow},
      {"about:srcdoc", false, Navigation::allow},
      {"about:config", false, Navigation::refuse},
      {"https://example.com/", true, Navigation::open_external},
      {"HTTP://example.com/", true, Navigation::open_external},
      {"https://example.com/", false, Navigation::refuse},  // script navigation: refused, not opened
      {"http://127.0.0.1:9/", false, Navigation::refuse},
      {"app://elsewhere/index.html", false, Navigation::refuse},
      {"blob:https://example.com/1", true, Navigation::refuse},
      {"file:///etc/passwd", true, Navigation::refuse},
      {"data:text/html,<b>x</b>", true, Navigation::refuse},
      {"javascript:alert(1)", true, Navigation::refuse},
      {"mailto:a@b.c", true, Navigation::refuse},
      {"ipc://localhost/greet", true, Navigation::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.uri, c.clicked), c.verdict) << c.uri << " " << c.clicked;
}

TEST(CheckCaller, AnswersOnlyOurViewOnOurOrigin) {
  struct Case {
    Caller caller;
    bool allowed;
  };
  // The second and fourth rows differ only in the leading flag: a matching page and header do not
  // make up for a false one. Without a header the page address decides; a header that is present
  // must match too, and the text `null` counts as present.
  const Case cases[] = {
      {{true, "app://localhost/index.html", std::nullopt}, true},
      {{true, "app://localhost/index.html", "app://localhost"}, true},
      {{true, "app://localhost/index.html", "APP://LOCALHOST"}, true},
      {{false, "app://localhost/index.html", "app://localhost"}, false},
      {{true, "https://evil.test/", std::nullopt}, false},
      {{true, "https://evil.test/", "app://localhost"}, false},
      {{true, "app://localhost/index.html", "https://evil.test"}, false},
      {{true, "app://localhost/index.html", "null"}, false},
      {{true, "about:blank", std::nullopt}, false},
      {{true, "", std::nullopt}, false},
  };
  for (const auto& c : cases) {
    const auto result = check_caller(c.caller);
    EXPECT_EQ(result.has_value(), c.allowed) << c.caller.page_uri << " " << c.caller.origin_header.value_or("-");
    if (!result) {
      EXPECT_FALSE(result.error().empty());
    }
  }
}

}  // namespace
}  // namespace vtn::frame

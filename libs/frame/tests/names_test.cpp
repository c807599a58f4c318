/*
 * Runs two name checks over tables of accepted and refused names. For commands only the verdict is
 * compared, while a refused scheme name must also be quoted in its error text.
 */
#include "names.h"

#include <gtest/gtest.h>

namespace vtn::frame {
namespace {

TEST(CheckSchemeName, AcceptsOwnSchemesAndRefusesTakenOrMalformedOnes) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"vtnmodel", true}, {"files", true},  {"x-1.2+a", true}, {"app", false},   {"ipc", false},
      {"https", false},   {"blob", false},  {"", false},       {"1abc", false},  {"Files", false},
      {"a b", false},     {"a/b", false},   {"-x", false},
  };
  for (const auto& c : cases) {
    const auto r = check_scheme_name(c.name);
    EXPECT_EQ(r.has_value(), c.ok) << c.name;
    if (!r) {
      // `find` returns 0 for the empty name, so that row passes this check with any error text;
      // the other refused rows need the name in the message.
      EXPECT_NE(r.error().find(c.name), std::string::npos) << r.error();
    }
  }
}

TEST(CheckCommandName, RefusesNamesAUrlPathWouldChange) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"check", true}, {"download_and_install", true}, {"plugin:updater|check", true}, {"", false},
      {"a/b", false},  {"a b", false},                 {"a?b", false},                 {"a%20", false},
      {"a#", false},   {"\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_command_name(c.name).has_value(), c.ok) << c.name;
}

}  // namespace
}  // namespace vtn::frame

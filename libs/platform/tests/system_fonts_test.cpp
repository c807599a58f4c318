// The fontconfig lookup against configurations of the test's own: a folder holding copies of Debian's Noto
// files, so what is found is what fontconfig lists there, not whatever the machine has installed.
#include "platform/system_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::FontconfigFonts;
using vtn::platform::ScopedTempDir;

// From fonts-noto-core, which the project's setup installs.
const fs::path kNoto = "/usr/share/fonts/truetype/noto";

// Each test builds its own configuration in a set order: config() creates the folders, and
// copy_noto() then copies into them without making any itself.
class FontconfigLookup : public ::testing::Test {
 protected:
  // A configuration listing only `folders` (under the temporary folder), with a cache of its own.
  fs::path config(std::initializer_list<std::string> folders) {
    std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const auto& f : folders) {
      fs::create_directories(tmp / f);
      text += "  <dir>" + (tmp / f).string() + "</dir>\n";
    }
    text += "  <cachedir>" + (tmp / "cache").string() + "</cachedir>\n</fontconfig>\n";
    const fs::path file = tmp / "fonts.conf";
    // The unnamed stream is closed at the end of this statement, so the whole text is in the file
    // before the path is handed to fontconfig.
    std::ofstream(file) << text;
    return file;
  }

  void copy_noto(const std::string& name, const fs::path& to) {
    // ASSERT_TRUE needs a function returning void, and a failure here leaves only this helper: the
    // calling test carries on.
    ASSERT_TRUE(fs::exists(kNoto / name)) << "fonts-noto-core is not installed (scripts/setup installs it)";
    fs::copy_file(kNoto / name, to, fs::copy_options::overwrite_existing);
  }

  ScopedTempDir tmp;
};

TEST_F(FontconfigLookup, FindsAListedFontByItsFileNameOnly) {
  const fs::path conf = config({"fonts"});
  copy_noto("NotoSansOriya-Regular.ttf", tmp / "fonts" / "NotoSansOriya-Regular.ttf");
  // Named like a font but not one: fontconfig does not list it, so it is never answered.
  std::ofstream(tmp / "fonts" / "NotoSansThai-Regular.ttf") << "not a font";
  const FontconfigFonts fonts(conf);

  auto found = fonts.find_file("NotoSansOriya-Regular.ttf");
  // The result has two layers: the outer one holds a value or an error, the inner one a path or
  // nothing. `*found` is the inner one, so an error has to be ruled out first.
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, tmp / "fonts" / "NotoSansOriya-Regular.ttf");

  struct Case {
    const char* name;
    const char* why;
  } const absent[] = {
      {"NotoSansThai-Regular.ttf", "a file that is not a font"},
      {"NotoSansSinhala-Regular.ttf", "installed on the system, but not in this configuration"},
      {"notosansoriya-regular.ttf", "file names are compared exactly"},
      {"NotoSansOriya-Regular", "no part of a name matches"},
      {"fonts/NotoSansOriya-Regular.ttf", "a folder part"},
      {"", "an empty name"},
  };
  for (const auto& c : absent) {
    auto got = fonts.find_file(c.name);
    ASSERT_TRUE(got.has_value()) << c.why << ": " << got.error();
    // Absence is an ordinary answer, not an error: the outer layer holds a value, and that value
    // is empty.
    EXPECT_EQ(*got, std::nullopt) << c.why;
  }
}

TEST_F(FontconfigLookup, OfTwoFoldersHoldingTheNameTheFirstInPathOrderIsAnswered) {
  // b-fonts is both listed and filled first, so a lookup following either of those orders would
  // answer it; sorting by path puts a-fonts ahead.
  const fs::path conf = config({"b-fonts", "a-fonts"});
  copy_noto("NotoSansSinhala-Regular.ttf", tmp / "b-fonts" / "NotoSansSinhala-Regular.ttf");
  copy_noto("NotoSansSinhala-Regular.ttf", tmp / "a-fonts" / "NotoSansSinhala-Regular.ttf");
  auto found = FontconfigFonts(conf).find_file("NotoSansSinhala-Regular.ttf");
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, tmp / "a-fonts" / "NotoSansSinhala-Regular.ttf");
}

TEST_F(FontconfigLookup, AFontInstalledAfterTheFirstLookupIsFound) {
  const fs::path conf = config({"fonts"});
  const FontconfigFonts fonts(conf);
  // An error would turn into the path "error", which differs from nullopt, so a failed lookup
  // cannot pass for a missing font.
  EXPECT_EQ(fonts.find_file("NotoSansOriya-Regular.ttf").value_or(fs::path("error")), std::nullopt);
  copy_noto("NotoSansOriya-Regular.ttf", tmp / "fonts" / "NotoSansOriya-Regular.ttf");
  // The same object is asked again, so an answer kept from the first lookup would fail here. An
  // error now becomes nullopt, which cannot equal the expected path.
  EXPECT_EQ(fonts.find_file("NotoSansOriya-Regular.ttf").value_or(std::nullopt), tmp / "fonts" / "NotoSansOriya-Regular.ttf");
}

TEST_F(FontconfigLookup, AConfigurationThatCannotBeLoadedIsAnErrorInWords) {
  // The constructor has no result to check, so the failure to load is expected from find_file.
  auto got = FontconfigFonts(tmp / "missing.conf").find_file("NotoSans-Regular.ttf");
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().find("cannot be loaded"), std::string::npos) << got.error();
}

TEST_F(FontconfigLookup, TheSystemConfigurationFindsDebiansNotoFiles) {
  for (const char* name : {"NotoSansDevanagari-Regular.ttf", "NotoSansOriya-Regular.ttf", "NotoSans-Regular.ttf"}) {
    ASSERT_TRUE(fs::exists(kNoto / name)) << "fonts-noto-core is not installed (scripts/setup installs it)";
    auto found = FontconfigFonts().find_file(name);
    ASSERT_TRUE(found.has_value()) << found.error();
    ASSERT_TRUE(found->has_value()) << name;
    // canonical() resolves symbolic links on both sides, so two spellings of the same file compare
    // equal.
    EXPECT_EQ(fs::canonical(**found), fs::canonical(kNoto / name));
  }
}

}  // namespace

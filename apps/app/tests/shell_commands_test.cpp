// open_submit_url with a recording opener, and save_to_desktop in a temporary home whose XDG
// configuration names a Desktop folder, through dispatch_command as the interface calls them.
#include "shell_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app_test_env.h"
#include "command.h"
#include "platform/exclusive_create.h"
#include "platform/folders.h"

namespace vtn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ok_json;
using testing::rejected;

// Collects bare entry names, not paths, and does not descend into subfolders. Directory iteration
// has no fixed order, so a set lets the tests compare a folder's whole content.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

TEST(OpenSubmitUrl, OpensOnlyHttpAndHttpsAddressesAsTyped) {
  std::vector<std::string> opened;
  AppHandle app;
  // The lambda keeps a reference to the local vector, so each call the command makes can be read
  // back after the reply. Returning an empty expected means the page was opened.
  app.open_url = [&opened](const std::string& url) -> std::expected<void, std::string> {
    opened.push_back(url);
    return {};
  };
  CommandEnv env;
  env.app = &app;

  // As the interface shows them, em dash and arrow included.
  const std::string secure =
      "Opened the submission page (secure https). Submit there \xE2\x80\x94 your data goes device \xE2\x86\x92 vendor "
      "directly.";
  // The space after \x94 also ends the hex escape: a digit or a letter from a to f directly behind
  // it would be read as part of the same escape.
  const std::string insecure =
      "WARNING: this page uses insecure HTTP \xE2\x80\x94 data would cross the network in cleartext. Opened at your "
      "request.";
  // The first row shows that surrounding blanks, the no-break space and the newline are dropped
  // while letter case is kept. Schemes match in any case, but must stand at the start and be
  // followed by two slashes, so "https:/forms.example" and the javascript row are refused.
  struct Case {
    std::string url;
    CommandReply want;
    std::string opened;  // empty: nothing may be opened
  } const cases[] = {
      {" \u00a0HTTPS://Forms.Example/Submit?id=7\n", ok_json(json(secure).dump()), "HTTPS://Forms.Example/Submit?id=7"},
      {"https://forms.example/", ok_json(json(secure).dump()), "https://forms.example/"},
      {"Http://forms.example/a", ok_json(json(insecure).dump()), "Http://forms.example/a"},
      {"ftp://forms.example/a", rejected("Enter an http(s) URL."), ""},
      {"mailto:forms@example.com", rejected("Enter an http(s) URL."), ""},
      {"forms.example/submit", rejected("Enter an http(s) URL."), ""},
      {"javascript:alert(1)//https://", rejected("Enter an http(s) URL."), ""},
      {"https:/forms.example", rejected("Enter an http(s) URL."), ""},
      {"  ", rejected("Enter an http(s) URL."), ""},
  };
  for (const Case& c : cases) {
    // The rows share one recorder, so an address left from the row before would count against this
    // one.
    opened.clear();
    EXPECT_EQ(testing::run(env, "open_submit_url", {{"url", c.url}}), c.want) << c.url;
    // An empty expectation becomes a vector with no elements, not one holding an empty string, so
    // a refused address must not reach the opener at all.
    EXPECT_EQ(opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened}) << c.url;
  }

  // env points at app, so swapping the opener here takes effect without building a new
  // environment. The opener's error text must come back unchanged as the rejection.
  app.open_url = [](const std::string&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no application is registered for https"));
  };
  EXPECT_EQ(testing::run(env, "open_submit_url", {{"url", "https://forms.example/"}}),
            rejected("no application is registered for https"));
}

// The home folder is shared by the whole suite, while the handle and the Desktop folder are fresh
// for each test. TearDown removes only Desktop, so a test that writes elsewhere in the home has to
// clear that up itself.
class SaveToDesktop : public ::testing::Test {
 protected:
  // A private home whose user-dirs.dirs names $HOME/Desktop, read through the platform's XDG
  // lookup as the program does; set before anything in this process asks for it.
  static void SetUpTestSuite() {
    home_ = new testing::TempDir();
    const fs::path config = home_->path() / ".config";
    fs::create_directories(config);
    // The unnamed stream closes at the end of the statement, so the text is on disk before any
    // lookup reads it. C++ leaves $HOME as it is; the lookup has to resolve it.
    std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    ::setenv("HOME", home_->path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_->path() / ".local/share").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    fs::create_directories(desktop());
    const platform::LinuxFolders folders;
    auto desktop = folders.user_dir(platform::UserDir::Desktop);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an unset
    // desktop folder.
    ASSERT_TRUE(desktop) << desktop.error();
    app_.desktop_dir = *desktop;
    app_.home_dir = home_->path();
    // The lookup's result is kept whole, value or error, because the command reports that error
    // when this is the last folder left to try.
    app_.app_data_dir = folders.app_data_dir();
    env_.app = &app_;
  }
  void TearDown() override { fs::remove_all(desktop()); }

  fs::path desktop() const { return home_->path() / "Desktop"; }
  // The default bytes are the ASCII codes of "%PDF", which the tests later look for in the written
  // file. Taking them as json lets a test pass values that are no bytes at all.
  CommandReply save(const std::string& filename, json bytes = json::array({37, 80, 68, 70})) {
    return testing::run(env_, "save_to_desktop", {{"bytes", bytes}, {"filename", filename}});
  }

  static testing::TempDir* home_;
  AppHandle app_;
  CommandEnv env_;
};

testing::TempDir* SaveToDesktop::home_ = nullptr;

// The desktop names ~/Desktop, which is not there yet: it is made, and the file goes into it.
TEST_F(SaveToDesktop, AMissingDesktopFolderIsCreated) {
  fs::remove_all(desktop());
  const platform::LinuxFolders folders;
  // If the lookup gave an error for a folder that is not there, the empty path would send the file
  // to a fallback folder, and the expected Desktop path below would not match.
  app_.desktop_dir = folders.user_dir(platform::UserDir::Desktop).value_or(fs::path());
  EXPECT_EQ(save("Visa Application.pdf"), testing::ok_json(json((desktop() / "Visa Application.pdf").string()).dump()));
  EXPECT_TRUE(fs::is_directory(desktop()));
  EXPECT_FALSE(fs::exists(home_->path() / "Visa Application.pdf"));
}

TEST_F(SaveToDesktop, NamesComeFromTheCleanedStemAndTheFirstFreeNumber) {
  ASSERT_EQ(app_.desktop_dir, desktop()) << "the XDG Desktop folder, not the home folder";
  // The rows run in order in one folder, and their numbers depend on that: the three x.pdf rows
  // give "x.pdf", "x (1).pdf" and "x (2).pdf". Each replaced character gives one dash, however
  // many bytes it has, so the last é and the colon make the two dashes in "R-sum-- final". Outer
  // dashes are dropped, and names with nothing usable left become "filled".
  struct Case {
    std::string filename;
    std::string written;
  } const cases[] = {
      {"Visa Application.pdf", "Visa Application.pdf"},
      {"Visa Application.pdf", "Visa Application (1).pdf"},
      {"Visa Application.pdf", "Visa Application (2).pdf"},
      {"R\u00e9sum\u00e9: final.pdf", "R-sum-- final.pdf"},
      {"...", "filled.pdf"},
      {"", "filled (1).pdf"},
      {"a/..", "filled (2).pdf"},
      {"report.tar.gz", "report-tar.pdf"},
      {".pdf", "pdf.pdf"},
      {"-- My form --", " My form .pdf"},
      {"C:\\temp\\x.pdf", "x.pdf"},
      {"../x.pdf", "x (1).pdf"},
      {"/etc/x.pdf/", "x (2).pdf"},
      {"\u3000 Invoice 7.PDF\n", "Invoice 7.pdf"},
      {"\u65e5\u672c.pdf", "filled (3).pdf"},
  };
  std::set<std::string> want;
  for (const Case& c : cases) {
    const fs::path path = desktop() / c.written;
    EXPECT_EQ(save(c.filename), ok_json(json(path.string()).dump())) << c.filename;
    want.insert(c.written);
  }
  // Comparing the complete listing also catches an extra file, such as a leftover from an
  // unfinished write.
  EXPECT_EQ(names_in(desktop()), want);
  EXPECT_EQ(testing::read_file(desktop() / "Visa Application (2).pdf"), "%PDF");
  // Names such as "../x.pdf" must not put anything beside Desktop. This also relies on other tests
  // having removed what they made in the home.
  EXPECT_EQ(names_in(home_->path()), (std::set<std::string>{".config", "Desktop"}));
}

TEST(DesktopFileName, ALongStemLosesWholeCharactersFromItsEndSoNumberAndExtensionStay) {
  // With ".pdf" taking 4 of 255 bytes, 251 remain for the stem. These 250 letters leave one byte,
  // too little for the two-byte é, so the last row ends after the letters.
  const std::string a250(250, 'a');
  const std::string e_acute = "\u00e9";     // two bytes
  const std::string kanji = "\u65e5";       // three bytes
  const std::string emoji = "\U0001F600";   // four bytes
  // The limit counts bytes of the finished name, suffix included. With number 10 the suffix "
  // (10).pdf" takes 9 of 255 bytes, leaving 246 for the stem; number 0 adds no number. With a
  // limit of 10, "ab" and two kanji need 8 bytes where 6 are free, so one kanji goes and 5 bytes
  // stay.
  struct Case {
    std::string stem;
    unsigned n;
    std::size_t max;
    std::string want;
  } const cases[] = {
      {"Visa Application", 0, 255, "Visa Application.pdf"},
      {"Visa Application", 12, 255, "Visa Application (12).pdf"},
      {std::string(251, 'a'), 0, 255, std::string(251, 'a') + ".pdf"},  // exactly fits
      {std::string(252, 'a'), 0, 255, std::string(251, 'a') + ".pdf"},
      {std::string(300, 'a'), 1, 255, std::string(247, 'a') + " (1).pdf"},
      {std::string(300, 'a'), 10, 255, std::string(246, 'a') + " (10).pdf"},
      {"abcdefgh", 0, 10, "abcdef.pdf"},
      // A character that would be cut in two goes whole.
      {"abcde" + e_acute, 0, 10, "abcde.pdf"},
      {"abcd" + e_acute, 0, 10, "abcd" + e_acute + ".pdf"},
      {"ab" + kanji + kanji, 0, 10, "ab" + kanji + ".pdf"},
      {"abc" + emoji, 0, 10, "abc.pdf"},
      {"a" + emoji + "b", 0, 10, "a" + emoji + "b.pdf"},
      {"a" + emoji, 3, 10, "a (3).pdf"},
      {a250 + e_acute + "x", 0, 255, a250 + ".pdf"},
  };
  for (const Case& c : cases) {
    const std::string got = desktop_file_name(c.stem, c.n, c.max);
    EXPECT_EQ(got, c.want) << c.stem.size() << " bytes, n " << c.n;
    EXPECT_LE(got.size(), c.max);
  }
}

// Names up to the file system's limit and past it: each is written, none fails as too long.
TEST_F(SaveToDesktop, ALongNameIsShortenedToFitTheFileSystem) {
  // The limit is asked of the file system that holds the folder, since it need not be 255
  // everywhere.
  const std::size_t limit = platform::max_file_name_bytes(desktop());
  // The lengths below subtract from this unsigned value, which would wrap round if the limit were
  // tiny.
  ASSERT_GE(limit, 100u);
  // With a limit of 255, the first stem has 251 bytes and fits exactly with ".pdf"; the second is
  // one byte too long. The others are far past it.
  for (const std::size_t length : {limit - 4, limit - 3, limit + 40, std::size_t{4000}}) {
    const std::string filename = std::string(length, 'x') + ".pdf";
    // Saving the same name three times brings in the numbers 1 and 2, whose suffix shortens the
    // stem further.
    for (unsigned n = 0; n < 3; ++n) {
      const CommandReply reply = save(filename);
      ASSERT_EQ(reply.kind, CommandReply::Kind::Json) << length << ": " << reply.text;
      const fs::path written = json::parse(reply.text).get<std::string>();
      const std::string name = written.filename().string();
      EXPECT_LE(name.size(), limit);
      EXPECT_EQ(name, desktop_file_name(std::string(length, 'x'), n, limit));
      EXPECT_EQ(testing::read_file(written), "%PDF");
    }
    // Over-long stems shrink to the same name, so without emptying the folder the next length
    // would start at a higher number than 0.
    fs::remove_all(desktop());
    fs::create_directories(desktop());
  }
}

TEST_F(SaveToDesktop, NothingInTheWayIsReplacedOrFollowed) {
  fs::create_directories(desktop() / "Taken.pdf");                                 // a folder
  // fs::exists follows links and reports a dangling one as absent. A save that relied on it would
  // take this name as free and create outside.pdf through the link.
  fs::create_symlink(home_->path() / "outside.pdf", desktop() / "Taken (1).pdf");  // a dangling link
  std::ofstream(desktop() / "Taken (2).pdf") << "earlier";

  EXPECT_EQ(save("Taken.pdf"), ok_json(json((desktop() / "Taken (3).pdf").string()).dump()));
  EXPECT_FALSE(fs::exists(home_->path() / "outside.pdf"));
  EXPECT_EQ(testing::read_file(desktop() / "Taken (2).pdf"), "earlier");
  EXPECT_EQ(testing::read_file(desktop() / "Taken (3).pdf"), "%PDF");
}

TEST_F(SaveToDesktop, RefusedBytesWriteNothing) {
  // The first array starts with a valid byte, so a command that wrote while still checking would
  // leave a file behind. The string shows that text is not accepted in place of an array.
  for (const json& bytes : {json::array({1, 256}), json::array({-1}), json("%PDF")}) {
    EXPECT_EQ(save("form.pdf", bytes).kind, CommandReply::Kind::Reject) << bytes;
  }
  EXPECT_TRUE(fs::is_empty(desktop()));
}

// Each step empties the folder used before it, giving the order Desktop, Documents, home,
// application data. The name stays "a.pdf" without a number because every folder is new to it.
TEST_F(SaveToDesktop, FallsBackThroughTheUsersFoldersCreatingTheMissingOne) {
  const fs::path documents = home_->path() / "Documents";
  ASSERT_FALSE(fs::exists(documents));
  app_.desktop_dir.clear();
  app_.documents_dir = documents;
  EXPECT_EQ(save("a.pdf"), ok_json(json((documents / "a.pdf").string()).dump()));

  app_.documents_dir.clear();
  EXPECT_EQ(save("a.pdf"), ok_json(json((home_->path() / "a.pdf").string()).dump()));

  app_.home_dir.clear();
  const fs::path data = home_->path() / ".local/share/com.orvanta.app";
  EXPECT_EQ(save("a.pdf"), ok_json(json((data / "a.pdf").string()).dump()));

  app_.app_data_dir = std::unexpected(std::string("no application data folder: HOME is not set"));
  EXPECT_EQ(save("a.pdf"), rejected("no application data folder: HOME is not set"));

  // A file where the folder should be.
  app_.desktop_dir = home_->path() / "a.pdf" / "Desktop";
  const CommandReply blocked = save("a.pdf");
  EXPECT_EQ(blocked.kind, CommandReply::Kind::Reject);
  // Only the start is compared, as the reason after it is not fixed by this test.
  EXPECT_TRUE(blocked.text.starts_with("cannot create " + app_.desktop_dir.string() + ": ")) << blocked.text;

  // These lie outside Desktop, where TearDown does not reach, and would break the test that lists
  // the home folder.
  fs::remove_all(documents);
  fs::remove_all(home_->path() / ".local");
  fs::remove(home_->path() / "a.pdf");
}

}  // namespace
}  // namespace vtn

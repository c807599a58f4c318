// The browser autofill reader over `Web Data` fixtures with the browsers' own `autofill` table.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "native-host/browser_autofill.h"
#include "native-host/private_copy.h"
#include "platform/folders.h"
#include "support/host_sandbox.h"

namespace vtn::host {

void PrintTo(const BrowserAutofillEntry& e, std::ostream* os) {
  *os << "{" << e.browser << ", " << e.count << ", \"" << e.name << "\", \"" << e.value << "\"}";
}

namespace {

using testing::HostSandbox;
using testing::list_dir;
using testing::make_dirs;
using testing::read_file;
using testing::write_file;

// The platform's private temporary folders, made under `parent` (standing in for TMPDIR).
std::function<std::optional<std::string>()> private_folder_in(const std::string& parent) {
  return [parent]() -> std::optional<std::string> {
    const platform::LinuxFolders folders(
        [parent](std::string_view name) -> std::optional<std::string> {
          if (name == "TMPDIR") return parent;
          return std::nullopt;
        },
        [](platform::UserDir) -> std::optional<std::filesystem::path> { return std::nullopt; });
    auto dir = folders.make_private_temp_dir();
    return dir ? std::optional<std::string>(dir->string()) : std::nullopt;
  };
}

constexpr const char* kSchema =
    "CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR, date_created INTEGER DEFAULT 0, "
    "date_last_used INTEGER DEFAULT 0, count INTEGER DEFAULT 1, PRIMARY KEY (name, value));";

class BrowserAutofillTest : public ::testing::Test {
 protected:
  // Creates the browser's default-profile `Web Data` under the sandbox's configuration folder.
  std::string web_data(const std::string& profile_dir, const std::string& rows_sql) {
    const std::string dir = box.config() + "/" + profile_dir + "/Default";
    make_dirs(dir);
    const std::string path = dir + "/Web Data";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, (std::string(kSchema) + rows_sql).c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    return path;
  }

  AutofillPlaces places() const { return {box.config(), private_folder_in(box.tmp())}; }

  HostSandbox box;
};

TEST_F(BrowserAutofillTest, ReadsEachBrowserInOrderNewestFirst) {
  const std::string chrome = web_data("google-chrome",
                                      "INSERT INTO autofill VALUES ('email','a@b.c','a@b.c',1,10,2);"
                                      "INSERT INTO autofill VALUES ('city','Bern','bern',1,30,1);"
                                      "INSERT INTO autofill VALUES ('zip','3000','3000',1,30,7);");
  web_data("microsoft-edge",
           "INSERT INTO autofill VALUES (NULL,'lost','lost',1,90,1);"
           "INSERT INTO autofill VALUES (' name','Ann ','ann ',1,80,NULL);"
           "INSERT INTO autofill VALUES ('phone','555','555',1,70,'seven');"
           "INSERT INTO autofill VALUES ('note',' \u3000 ','',1,60,1);"
           "INSERT INTO autofill VALUES (X'6E616D65','blob name','',1,50,1);"
           "INSERT INTO autofill VALUES ('blob',X'41','',1,40,1);"
           "INSERT INTO autofill VALUES ('bad',CAST(X'FF' AS TEXT),'',1,30,1);");
  web_data("BraveSoftware/Brave-Browser", "INSERT INTO autofill VALUES ('email','a@b.c','a@b.c',1,5,1);");
  const auto before = read_file(chrome);

  const BrowserAutofill got = read_browser_autofill(500, places());
  EXPECT_EQ(got.browsers, (std::vector<std::string>{"Chrome", "Edge", "Brave"}));
  EXPECT_EQ(got.entries, (std::vector<BrowserAutofillEntry>{
                             {"Chrome", 7, "zip", "3000"},  // same date as city, higher count first
                             {"Chrome", 1, "city", "Bern"},
                             {"Chrome", 2, "email", "a@b.c"},
                             {"Edge", 0, " name", "Ann "},  // NULL count; untrimmed texts
                             {"Edge", 0, "phone", "555"},   // text count
                             {"Brave", 1, "email", "a@b.c"},
                         }));
  EXPECT_EQ(read_file(chrome), before);
  EXPECT_TRUE(list_dir(box.tmp()).empty());
}

TEST_F(BrowserAutofillTest, LimitBoundsRowsPerBrowser) {
  web_data("google-chrome",
           "INSERT INTO autofill VALUES ('a','1','1',1,3,1);"
           "INSERT INTO autofill VALUES ('b','2','2',1,2,1);"
           "INSERT INTO autofill VALUES ('c','3','3',1,1,1);");
  web_data("microsoft-edge", "INSERT INTO autofill VALUES ('d','4','4',1,1,1);");
  EXPECT_EQ(read_browser_autofill(2, places()).entries.size(), 3u);
  const BrowserAutofill none = read_browser_autofill(0, places());
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(none.browsers, (std::vector<std::string>{"Chrome", "Edge"}));
}

TEST_F(BrowserAutofillTest, FilesThatAreNotAutofillDatabasesAreListedEmpty) {
  make_dirs(box.config() + "/google-chrome/Default");
  write_file(box.config() + "/google-chrome/Default/Web Data", "not a database at all, just text");
  const std::string edge_dir = box.config() + "/microsoft-edge/Default";
  make_dirs(edge_dir);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((edge_dir + "/Web Data").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  const BrowserAutofill got = read_browser_autofill(500, places());
  EXPECT_EQ(got.browsers, (std::vector<std::string>{"Chrome", "Edge"}));
  EXPECT_TRUE(got.entries.empty());
  EXPECT_TRUE(list_dir(box.tmp()).empty());
}

TEST_F(BrowserAutofillTest, NothingInstalledOrNoConfigFolderOrNoTempFolder) {
  EXPECT_TRUE(read_browser_autofill(500, places()).browsers.empty());
  web_data("google-chrome", "INSERT INTO autofill VALUES ('a','1','1',1,3,1);");
  EXPECT_TRUE(read_browser_autofill(500, {std::nullopt, private_folder_in(box.tmp())}).browsers.empty());
  // A copy that cannot be made leaves the browser out.
  EXPECT_TRUE(read_browser_autofill(500, {box.config(), private_folder_in(box.tmp() + "/missing")}).browsers.empty());
}

TEST(PrivateCopy, IsOwnerOnlyAndGoneAfterwards) {
  HostSandbox box;
  const std::string source = box.home() + "/source";
  write_file(source, "payload");
  std::string folder;
  {
    auto copy = PrivateCopy::make(source, private_folder_in(box.tmp())().value(), "vtn-autofill-Chrome.db");
    ASSERT_TRUE(copy);
    folder = copy->folder();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(copy->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(copy->path()), "payload");
    EXPECT_EQ(copy->path().rfind(box.tmp(), 0), 0u);
    auto second = PrivateCopy::make(source, private_folder_in(box.tmp())().value(), "vtn-autofill-Chrome.db");
    ASSERT_TRUE(second);
    EXPECT_NE(second->path(), copy->path());
  }
  EXPECT_TRUE(list_dir(box.tmp()).empty());
  EXPECT_FALSE(PrivateCopy::make(box.home() + "/missing", private_folder_in(box.tmp())().value(), "x.db"));
  EXPECT_TRUE(list_dir(box.tmp()).empty());
}

}  // namespace
}  // namespace vtn::host

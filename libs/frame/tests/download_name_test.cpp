/*
 * Follows a suggested download name on its way to a file: safe_download_name reduces it to a plain
 * name, numbered_name puts a counter in it, and claim_free_file makes the folder and takes the
 * first name not in use. The first two are tested on strings alone, the last in a temporary folder
 * made and removed for each test.
 */
#include "download_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace vtn::frame {
namespace {

TEST(SafeDownloadName, KeepsOnlyAPlainName) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Both kinds of slash separate folders and only the part after the last one is kept, so dir/
  // leaves nothing and becomes download. Spaces and dots go from both ends, control characters
  // from anywhere.
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\form.docx", "form.docx"},
      {"dir/", "download"},
      {"", "download"},
      {"..", "download"},
      {" . ", "download"},
      {"  .hidden.txt. ", "hidden.txt"},
      {"a\nb\tc\x7f.pdf", "abc.pdf"},
      {"Führerschein — scan.png", "Führerschein — scan.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.in), c.out) << c.in;
}

TEST(SafeDownloadName, CutsLongNamesOnACharacterBoundaryKeepingTheExtension) {
  std::string stem;
  for (int i = 0; i < 150; ++i) stem += "é";  // 300 bytes
  const std::string name = safe_download_name(stem + ".pdf");
  EXPECT_LE(name.size(), 200u);
  EXPECT_TRUE(name.ends_with("é.pdf"));
  // Of 200 bytes .pdf takes 4; the other 196 hold 98 characters of 2 bytes each.
  EXPECT_EQ(name.size(), 4 + 2 * 98u);
}

TEST(NumberedName, NumbersBeforeTheExtension) {
  struct Case {
    const char* name;
    unsigned n;
    const char* out;
  };
  // Only the last dot starts an extension, and a leading dot does not. Number 0 leaves the name as
  // it is.
  const Case cases[] = {
      {"report.pdf", 0, "report.pdf"},  {"report.pdf", 1, "report (1).pdf"}, {"report.pdf", 12, "report (12).pdf"},
      {"archive.tar.gz", 2, "archive.tar (2).gz"}, {"README", 1, "README (1)"},   {".profile", 1, ".profile (1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.out) << c.name << " " << c.n;
}

class ClaimFreeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/frame-claim-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ClaimFreeFile, TakesTheNextFreeNameAndNeverReplacesAFile) {
  const auto folder = dir_ / "Downloads" / "nested";
  const auto first = claim_free_file(folder, "form.pdf");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, folder / "form.pdf");

  std::ofstream(folder / "form (1).pdf") << "keep me";
  // The first claim left form.pdf on disk, so that name and (1) are both taken.
  const auto second = claim_free_file(folder, "form.pdf");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, folder / "form (2).pdf");
  EXPECT_EQ(std::filesystem::file_size(folder / "form (1).pdf"), 7u);

  // A dangling link is taken as occupied, not followed.
  std::filesystem::create_symlink(dir_ / "outside.pdf", folder / "form (3).pdf");
  const auto third = claim_free_file(folder, "form.pdf");
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(*third, folder / "form (4).pdf");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "outside.pdf"));
}

TEST_F(ClaimFreeFile, ReportsAFolderThatCannotBeMade) {
  std::ofstream(dir_ / "file") << "x";
  // A regular file stands where the parent folder would have to be.
  const auto claimed = claim_free_file(dir_ / "file" / "sub", "a.txt");
  ASSERT_FALSE(claimed);
  EXPECT_NE(claimed.error().find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace vtn::frame

// vtnmodel:// paths against a real models folder with files beside it that must stay out of reach.
#include "model_scheme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app_test_env.h"
#include "command.h"

namespace vtn {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// test asks for it.
void write(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A percent sign counts only when two hex digits follow, in either case; otherwise it stays as
// written. "%+4" would catch a number parser that accepts a sign. The decoded bytes are then taken
// as UTF-8: C3 A9 becomes one letter, while a lone FF becomes U+FFFD.
TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  struct Case {
    std::string_view in;
    // A view carries its length, which lets the last case expect "a\0b" as three bytes rather than
    // stopping at the zero.
    std::string_view want;
  } const cases[] = {
      {"a%20b%2Fc%2fd", "a b/c/d"},
      {"%zz", "%zz"},
      {"x%4", "x%4"},
      {"%+4", "%+4"},
      {"a+b", "a+b"},
      {"%", "%"},
      {"%C3%A9", "\u00e9"},
      {"%FF.bin", "\ufffd.bin"},
      {"%2E%2E", ".."},
      {"a%00b", std::string_view("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.in), c.want) << c.in;
}

class ModelScheme : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.app_data_dir = dir_.path();
    write(models() / "tesseract" / "eng.traineddata.gz", "traineddata");
    write(models() / "opus" / "config.json", "{}");
    // Differs from its neighbour only in case, which needs a case-sensitive file system; the two
    // are expected to get different content types.
    write(models() / "opus" / "CONFIG.JSON", "{}");
    write(models() / "a b" / "c.bin", "spaced");
    // The names with broken escapes exist literally on disk, since such a request path reaches the
    // file system with its percent sign intact.
    write(models() / "x%zz", "literal percent");
    write(models() / "x%4", "literal percent at the end");
    write(models() / "x%+4", "literal percent and plus");
    // Refused even though they exist.
    write(models() / "config.json", "{}");
    // On Linux "C:" is an ordinary folder name, so the file is really there and a 404 shows that
    // the drive-like name itself is refused.
    write(models() / "C:" / "Windows" / "win.ini", "drive");
    // Out of reach: the rest of the data folder and beyond.
    write(dir_.path() / "vault.key", "secret");
    write(dir_.path() / "models.json", "{}");
  }
  fs::path models() const { return dir_.path() / "models"; }

  testing::TempDir dir_;
  AppHandle app_;
};

// Escapes are decoded before the path is split, and a backslash separates like a slash:
// "/opus%2F%2e%2e%2F%2E%2E%2Fvault.key" is judged as "opus/../../vault.key".
// "/opus/../config.json" would end on an existing file inside the folder and still gets 404, so
// `..` is refused wherever it leads.
TEST_F(ModelScheme, ServesFilesInsideTheModelsFolderOnly) {
  const std::string octet = "application/octet-stream";
  struct Case {
    std::string_view path;
    int status;
    // The empty defaults let a 404 row give just its path and status, and also state that such an
    // answer has no type.
    std::string_view type = "";
    std::string_view file = "";  // below models/
  } const cases[] = {
      {"/tesseract/eng.traineddata.gz", 200, octet, "tesseract/eng.traineddata.gz"},
      {"/opus/config.json", 200, "application/json", "opus/config.json"},
      {"/opus/CONFIG.JSON", 200, octet, "opus/CONFIG.JSON"},
      {"///opus/config.json", 200, "application/json", "opus/config.json"},
      {"/./opus/./config.json", 200, "application/json", "opus/config.json"},
      {"/opus%2Fconfig.json", 200, "application/json", "opus/config.json"},
      {"/opus%5Cconfig.json", 200, "application/json", "opus/config.json"},
      {"/a%20b/c.bin", 200, octet, "a b/c.bin"},
      {"/x%zz", 200, octet, "x%zz"},
      {"/x%4", 200, octet, "x%4"},
      {"/x%+4", 200, octet, "x%+4"},
      // Leaving the folder, however it is written.
      {"/../vault.key", 404},
      {"/opus/../../vault.key", 404},
      {"/opus/../config.json", 404},
      {"/%2E%2E/vault.key", 404},
      {"/opus%2F%2e%2e%2F%2E%2E%2Fvault.key", 404},
      {"/..%5Cvault.key", 404},
      {"/%2F"
       "etc/passwd",
       404},
      {"/%5C%5Cserver%5Cshare%5Cx", 404},
      {"/C:/Windows/win.ini", 404},
      {"/c:vault.key", 404},
      // NUL bytes, missing files and folders.
      {"/opus/config.json%00", 404},
      {"/opus/config.json%00.bin", 404},
      {"/nothing.bin", 404},
      {"/", 404},
      {"", 404},
      {"/opus", 404},
      {"/opus/", 404},
      {"/.", 404},
  };
  for (const Case& c : cases) {
    const ModelFileAnswer got = serve_model_file(app_, c.path);
    EXPECT_EQ(got.status, c.status) << c.path;
    EXPECT_EQ(got.content_type, c.type) << c.path;
    // A refusal must carry an empty path too. c.file has no leading slash because joining an
    // absolute path would replace models() altogether.
    EXPECT_EQ(got.file, c.status == 200 ? models() / c.file : fs::path()) << c.path;
  }
}

TEST_F(ModelScheme, NothingIsServedWithoutTheDataFolder) {
  // Replaces the folder set by SetUp with an error; the requested file still exists on disk, so
  // only the unknown data folder can cause the refusal.
  app_.app_data_dir = std::unexpected(std::string("no home folder"));
  EXPECT_EQ(serve_model_file(app_, "/opus/config.json"), ModelFileAnswer{});
}

}  // namespace
}  // namespace vtn

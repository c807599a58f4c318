// Companion registration over real folders: the manifest's bytes, where it is written, and its failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "companion-registration/registration.h"
#include "platform/files.h"

namespace vtn::companion {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string. A manifest is never empty, so comparing
// with one still fails when the file is missing.
std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The file gets no execute permission. That is enough here, because the search asks only for a
// regular file.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\n";
}

// Gives each test its own folder tree with the host present in bin only. The lib candidate is
// listed but does not exist until a test creates it, and neither data nor config exists at the
// start.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "vtn-registration-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and root is
    // taken from it afterwards.
    ASSERT_TRUE(::mkdtemp(templ.data()));
    root = templ;
    app_dir = root / "bin";
    install_dir = root / "lib";
    touch(app_dir / "orvanta-host");
    // The program "app" is never created; only its parent folder is used to form the first
    // candidate.
    places = RegistrationPlaces{root / "data" / "com.orvanta.app", root / "config",
                                host_program_candidates(app_dir / "app", install_dir)};
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path browser_manifest(std::string_view browser) const {
    return root / "config" / browser / "NativeMessagingHosts" / "com.orvanta.host.json";
  }

  fs::path root, app_dir, install_dir;
  RegistrationPlaces places;
  platform::LinuxFiles files;
};

// The host path need not exist, since the text is built without touching the disk. The single
// backslash in the path must come out as two in the JSON, which takes four in this literal.
TEST(Manifest, ExactPrettyText) {
  EXPECT_EQ(native_host_manifest("abcdefghijklmnopabcdefghijklmnop", "/opt/vel\\trane/orvanta-host"),
            "{\n"
            "  \"allowed_origins\": [\n"
            "    \"chrome-extension://abcdefghijklmnopabcdefghijklmnop/\"\n"
            "  ],\n"
            "  \"description\": \"Veltrane native messaging host (companion trust anchor)\",\n"
            "  \"name\": \"com.orvanta.host\",\n"
            "  \"path\": \"/opt/vel\\\\trane/orvanta-host\",\n"
            "  \"type\": \"stdio\"\n"
            "}");
}

TEST_F(Registration, WritesTheAppManifestAndEveryBrowsersCopyTrimmed) {
  // The temporary folder may itself be reached through a link, so the expected path is resolved
  // the same way as the result.
  const fs::path host = fs::canonical(app_dir / "orvanta-host");
  auto r = register_companion_host(files, "  idone\t\n", places);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Companion registered. Host: " + host.string());
  const std::string want = native_host_manifest("idone", host);
  EXPECT_EQ(read(root / "data" / "com.orvanta.app" / "com.orvanta.host.json"), want);
  for (auto browser : {"google-chrome", "microsoft-edge", "chromium"}) EXPECT_EQ(read(browser_manifest(browser)), want);
  struct stat st {};
  ASSERT_EQ(::stat(browser_manifest("google-chrome").c_str(), &st), 0);
  // The mask drops the file-type bits and leaves the permissions, which must let other users read
  // the file.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A second registration replaces the first: only one origin is ever allowed.
  ASSERT_TRUE(register_companion_host(files, "idtwo", places));
  EXPECT_EQ(read(browser_manifest("google-chrome")), native_host_manifest("idtwo", host));
  EXPECT_EQ(read(root / "data" / "com.orvanta.app" / "com.orvanta.host.json"), native_host_manifest("idtwo", host));
}

TEST_F(Registration, EmptyIdAndMissingHostWriteNothing) {
  // The host is still present here, so the id alone causes this failure. The ideographic space has
  // to be trimmed like the ordinary ones.
  EXPECT_EQ(register_companion_host(files, " \u3000 ", places), std::unexpected(std::string(kEmptyIdText)));
  // The lib folder holds no host either, so removing this one leaves no usable candidate.
  fs::remove(app_dir / "orvanta-host");
  const auto r = register_companion_host(files, "id", places);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "the companion host program orvanta-host was not found next to the app or in its install folder \u2014 "
            "build it with: cmake --build build --target orvanta-host");
  // Neither failure may get as far as creating a folder.
  EXPECT_FALSE(fs::exists(root / "data"));
  EXPECT_FALSE(fs::exists(root / "config"));
}

TEST_F(Registration, HostPathIsTheFirstCandidateMadeAbsoluteAndCanonical) {
  touch(install_dir / "orvanta-host");
  // Both candidates exist now, so this shows that the order decides; removing the first one below
  // makes the search fall through to the second.
  EXPECT_EQ(find_host_program(places.host_candidates), fs::canonical(app_dir / "orvanta-host"));
  fs::remove(app_dir / "orvanta-host");
  EXPECT_EQ(find_host_program(places.host_candidates), fs::canonical(install_dir / "orvanta-host"));
  // Relative and symlinked candidates come back resolved.
  fs::create_directory_symlink(install_dir, root / "link");
  const fs::path relative = fs::relative(root / "link" / "sub" / ".." / "orvanta-host", fs::current_path());
  fs::create_directories(root / "link" / "sub");
  // A relative candidate is resolved against the current folder, so that must stay the same
  // between building the path and this call.
  const auto found = find_host_program({relative});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->is_absolute());
  EXPECT_EQ(*found, fs::canonical(install_dir / "orvanta-host"));
  // A folder of that name is not the program.
  EXPECT_FALSE(find_host_program({root}));
}

// The program looks beside itself and in its install folder, and nowhere it was built.
TEST(HostCandidates, AreBesideTheProgramAndInTheInstallFolderOnly) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  const auto candidates = default_host_program_candidates();
  // Exactly two entries, which need not exist on disk: listing the candidates does not check them.
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], self.parent_path() / "orvanta-host");
  EXPECT_EQ(candidates[1].filename(), "orvanta-host");
  // This ties the test to the build setting for the install folder, whose last part must be
  // "veltrane".
  EXPECT_EQ(candidates[1].parent_path().filename(), "veltrane");
}

TEST_F(Registration, OnlyTheChromeFolderCanFailARegistration) {
  fs::create_directories(root / "config");
  // A plain file in this place makes creating the folder below it fail.
  std::ofstream(root / "config" / "microsoft-edge") << "a file where a folder should be";
  ASSERT_TRUE(register_companion_host(files, "id", places));
  // Chromium comes after Edge in the list, so its manifest shows that the loop carried on past the
  // failure.
  EXPECT_TRUE(fs::exists(browser_manifest("chromium")));

  // The registration above made a real folder here, which must go before a file can take its name.
  fs::remove_all(root / "config" / "google-chrome");
  std::ofstream(root / "config" / "google-chrome") << "a file where a folder should be";
  // Clears the manifest left by the first registration, so the last check can only be met by the
  // second one.
  fs::remove_all(root / "data");
  const auto r = register_companion_host(files, "id", places);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  // The application's own manifest stays written.
  EXPECT_TRUE(fs::exists(root / "data" / "com.orvanta.app" / "com.orvanta.host.json"));
}

TEST_F(Registration, StartUpUsesTheBuiltInIdElseTheIdFile) {
  // With no built-in id and no id file there is nothing to report, and no browser folder is made.
  EXPECT_EQ(auto_register_companion(files, "", places), std::nullopt);
  EXPECT_FALSE(fs::exists(root / "config"));

  // The stream below does not create folders, so the data folder has to be made first.
  fs::create_directories(places.app_data_dir.value());
  std::ofstream(places.app_data_dir.value() / "companion-extension-id.txt") << " fromfile\n";
  const std::string host = fs::canonical(app_dir / "orvanta-host").string();
  EXPECT_EQ(auto_register_companion(files, "", places), "[companion] Companion registered. Host: " + host);
  EXPECT_EQ(read(browser_manifest("google-chrome")), native_host_manifest("fromfile", host));
  // The id file is still there, so this shows that the built-in id takes precedence over it.
  EXPECT_EQ(auto_register_companion(files, "builtin", places), "[companion] Companion registered. Host: " + host);
  EXPECT_EQ(read(browser_manifest("google-chrome")), native_host_manifest("builtin", host));

  // With no candidates the host search fails, and its text must come back as a line to print, not
  // as an absent value.
  places.host_candidates.clear();
  const auto line = auto_register_companion(files, "builtin", places);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("[companion] auto-register skipped: the companion host program")) << *line;
}

}  // namespace
}  // namespace vtn::companion

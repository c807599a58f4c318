/*
 * Runs install_program on a real folder and checks what is on disk afterwards. Each test starts
 * from a temporary folder holding one program file, signs an update with the publisher's or a
 * stranger's key, and installs it under the publisher's key. A success must swap the file, and a
 * refusal must leave the folder's snapshot equal to the one taken before.
 */
#include "updater/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "disk_snapshot.h"
#include "error_printer.h"
#include "signer_fixture.h"

namespace vtn::updater {
namespace {

using testing::permission_bits;
using testing::snapshot;

// The key pairs are made once and shared by the suite's tests, while dir_ and program_ are new for
// each test, so no test sees another's install.
class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signers_ = std::make_unique<testing::Signers>(); }
  static void TearDownTestSuite() { signers_.reset(); }

  void SetUp() override {
    // A fatal failure here keeps the test body from running, and the bodies dereference the
    // signers without checking.
    ASSERT_TRUE(signers_->ready()) << signers_->error;
    ASSERT_FALSE(dir_.path().empty());
    program_ = dir_ / "app";
    // The mode set next is 0700, so finding 0755 after an install shows that the installer set the
    // mode and did not keep the old one.
    testing::write_file(program_.string(), "the installed program, version 1.0.6");
    ::chmod(program_.c_str(), 0700);
  }

  static MinisignPublicKey key() { return *parse_public_key(signers_->publisher->public_key_setting()); }
  static MinisignSignature signature(const testing::MinisignKeyPair& by, const std::string& content) {
    return *parse_signature_file(*by.sign(content, "file:app"));
  }

  static inline std::unique_ptr<testing::Signers> signers_;
  testing::TempDir dir_;
  std::filesystem::path program_;
};

TEST_F(Install, AVerifiedProgramReplacesTheInstalledOneAtomically) {
  const std::string update = testing::program_bytes("1.0.7");
  struct stat before {};
  ::stat(program_.c_str(), &before);

  const auto installed = install_program(program_, as_bytes(update), key(), signature(*signers_->publisher, update));
  ASSERT_TRUE(installed) << installed.error().message;

  EXPECT_EQ(testing::read_file(program_.string()), update);
  EXPECT_EQ(permission_bits(program_), 0755U);
  struct stat after {};
  ::stat(program_.c_str(), &after);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place, not the old one rewritten
  // One entry means just the program itself: a leftover temporary file would make it two.
  const auto left = snapshot(dir_.path());
  EXPECT_EQ(left.size(), 1U) << "a temporary file was left behind";
}

TEST_F(Install, EveryRefusalLeavesTheFolderAsItWas) {
  const std::string update = testing::program_bytes("1.0.7");
  const std::string not_elf = "#!/bin/sh\necho pwned\n";
  struct Case {
    std::string_view name;
    std::string artifact;
    MinisignSignature signature;
    UpdateErrc expected;
  };
  std::string flipped = update;
  // Needs an update longer than 100 bytes. The signature in the first case is made over the
  // unflipped bytes.
  flipped[100] = static_cast<char>(flipped[100] ^ 0x04);
  // The last case is correctly signed by the publisher, so only a check of the content itself can
  // refuse it. The stranger's signature does match the update's bytes, which leaves the key as the
  // reason for that refusal.
  const std::array<Case, 4> cases{{
      {"a flipped byte", flipped, signature(*signers_->publisher, update), UpdateErrc::VerificationFailed},
      {"another key", update, signature(*signers_->stranger, update), UpdateErrc::KeyMismatch},
      {"a signature of other content", update, signature(*signers_->publisher, update + "x"),
       UpdateErrc::VerificationFailed},
      {"a signed file that is not a program", not_elf, signature(*signers_->publisher, not_elf),
       UpdateErrc::NotAProgram},
  }};
  // Taken once, ahead of the loop: every case must leave this same state. The inode is compared
  // too, so replacing the program with an identical copy would also show.
  const auto before = snapshot(dir_.path());
  for (const auto& c : cases) {
    const auto installed = install_program(program_, as_bytes(c.artifact), key(), c.signature);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error().code, c.expected) << c.name << ": " << installed.error().message;
    EXPECT_EQ(snapshot(dir_.path()), before) << c.name;
  }
}

TEST_F(Install, AMissingProgramIsAnErrorAndNothingIsWritten) {
  const std::string update = testing::program_bytes("1.0.7");
  const auto installed =
      install_program(dir_ / "gone", as_bytes(update), key(), signature(*signers_->publisher, update));
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().code, UpdateErrc::InstallFailed);
  EXPECT_TRUE(installed.error().message.starts_with("the update could not be installed: the installed program was not found"))
      << installed.error().message;
  // The one entry is the program from SetUp: neither "gone" nor a temporary file was created.
  EXPECT_EQ(snapshot(dir_.path()).size(), 1U);
}

// A program reached through a link (as from a bin folder) is replaced where it really lives.
TEST_F(Install, ALinkedProgramIsReplacedAtItsTarget) {
  const auto link = dir_ / "app-link";
  std::filesystem::create_symlink(program_, link);
  const std::string update = testing::program_bytes("1.0.7");
  const auto installed = install_program(link, as_bytes(update), key(), signature(*signers_->publisher, update));
  ASSERT_TRUE(installed) << installed.error().message;
  // is_symlink looks at the link itself. A rename onto the link's own path would have turned it
  // into a regular file and left program_ old.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(testing::read_file(program_.string()), update);
  EXPECT_EQ(permission_bits(program_), 0755U);
}

}  // namespace
}  // namespace vtn::updater

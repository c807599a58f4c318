// unlock_pdf and relock_pdf through dispatch_command as the interface calls them, over forms that qpdf
// encrypted (tests fixtures of the web engine); what they answer is read back by the qpdf program.
#include "pdf_lock_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_test_env.h"
#include "command.h"
#include "core-crypto/base64.h"

namespace vtn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What a shell command prints on its standard output and error, and its exit status.
struct Ran {
  std::string out;
  int status = -1;
};

Ran shell(const std::string& command) {
  Ran ran;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return ran;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) ran.out.append(chunk, n);
  ran.status = pclose(pipe);
  return ran;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class PdfLock : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    const Ran made = shell("/usr/bin/python3 " + quoted(VTN_PDF_FIXTURES) + " " + quoted(dir_->path()) +
                           " acroform protected-aes256 protected-aes128 protected-rc4 protected-rc4-40"
                           " protected-no-fill protected-password");
    ASSERT_EQ(made.status, 0) << made.out;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static Bytes fixture(const std::string& name) {
    std::ifstream in(dir_->path() / (name + ".pdf"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static fs::path written(const Bytes& bytes, const std::string& name) {
    const fs::path p = dir_->path() / ("out-" + name + ".pdf");
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  static std::string encryption(const fs::path& p, const std::string& password = "") {
    return shell("qpdf --password=" + password + " --show-encryption " + quoted(p)).out;
  }

  static CommandReply call(const std::string& name, json args) {
    CommandEnv env;
    return testing::run(env, name, std::move(args));
  }

  static testing::TempDir* dir_;
};

testing::TempDir* PdfLock::dir_ = nullptr;

// The interface sends the documents as their base64 text; other tests send byte arrays.
TEST_F(PdfLock, TheFilledCopyGetsTheOriginalsEncryptionBack) {
  for (const std::string name :
       {"protected-aes256", "protected-aes128", "protected-rc4", "protected-rc4-40", "protected-no-fill"}) {
    SCOPED_TRACE(name);
    const Bytes original = fixture(name);
    const fs::path original_file = written(original, name + "-original");

    const CommandReply unlocked = call("unlock_pdf", {{"pdf", base64_encode(original)}});
    ASSERT_EQ(unlocked.kind, CommandReply::Kind::Raw) << unlocked.text;
    const fs::path plain = written(unlocked.raw, name + "-plain");
    EXPECT_EQ(encryption(plain), "File is not encrypted\n");
    EXPECT_EQ(shell("qpdf --check " + quoted(plain)).status, 0);
    EXPECT_NE(shell("pdftotext " + quoted(plain) + " -").out.find("Full name"), std::string::npos);

    const CommandReply relocked =
        call("relock_pdf", {{"pdf", base64_encode(unlocked.raw)}, {"original", base64_encode(original)}});
    ASSERT_EQ(relocked.kind, CommandReply::Kind::Raw) << relocked.text;
    const fs::path sealed = written(relocked.raw, name + "-sealed");
    EXPECT_EQ(encryption(sealed), encryption(original_file));
    // The owner password still opens it as the owner: the original's keys were kept, not new ones made.
    EXPECT_NE(encryption(sealed, "owner-secret").find("Supplied password is owner password"), std::string::npos);
    EXPECT_EQ(shell("qpdf --check " + quoted(sealed)).status, 0);
    EXPECT_NE(shell("pdftotext " + quoted(sealed) + " -").out.find("Full name"), std::string::npos);
  }
}

TEST_F(PdfLock, AnUnencryptedOriginalGivesAnUnencryptedCopy) {
  const Bytes plain = fixture("acroform");
  const CommandReply unlocked = call("unlock_pdf", {{"pdf", plain}});
  ASSERT_EQ(unlocked.kind, CommandReply::Kind::Raw) << unlocked.text;
  const CommandReply relocked = call("relock_pdf", {{"pdf", unlocked.raw}, {"original", plain}});
  ASSERT_EQ(relocked.kind, CommandReply::Kind::Raw) << relocked.text;
  EXPECT_EQ(encryption(written(relocked.raw, "acroform")), "File is not encrypted\n");
}

TEST_F(PdfLock, APasswordAndAFileThatIsNoPdfAreToldApart) {
  const Bytes locked = fixture("protected-password");
  EXPECT_EQ(call("unlock_pdf", {{"pdf", locked}}), testing::rejected(std::string(kPdfNeedsPasswordText)));
  EXPECT_EQ(call("relock_pdf", {{"pdf", fixture("acroform")}, {"original", locked}}),
            testing::rejected(std::string(kPdfNeedsPasswordText)));

  const std::string text = "hello, not a document";
  for (const Bytes& junk : {Bytes(text.begin(), text.end()), Bytes{}}) {
    const CommandReply reply = call("unlock_pdf", {{"pdf", junk}});
    EXPECT_EQ(reply.kind, CommandReply::Kind::Reject);
    EXPECT_FALSE(reply.text.empty());
    EXPECT_NE(reply.text, kPdfNeedsPasswordText);
  }
  const CommandReply truncated =
      call("relock_pdf", {{"pdf", Bytes(text.begin(), text.end())}, {"original", fixture("protected-aes256")}});
  EXPECT_EQ(truncated.kind, CommandReply::Kind::Reject);
}

}  // namespace
}  // namespace vtn

/*
 * Tests the claiming of a free numbered file name and the writing of a whole buffer to a
 * descriptor. Both tests run a table of cases, each in its own temporary folder, so no case sees
 * what another left. The first test fills the folder, asks for a file and then checks the result
 * as well as everything that was there before. The second compares the answer of write_all with an
 * expected errno value and reads the file back.
 */
#include "platform/exclusive_create.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "platform/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::create_first_free;
using vtn::platform::ScopedTempDir;
using vtn::platform::UniqueFd;
using vtn::platform::write_all;

std::string content_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string name_for(unsigned n) { return "form-" + std::to_string(n) + ".pdf"; }

// A dangling link holds its name although a check that follows links would report nothing there.
enum class Held { File, Folder, DanglingLink };

struct Entry {
  unsigned n;
  Held held;
};

// Names are tried from number 0 upwards. With 0 and 2 taken the answer is form-1.pdf, so a gap is
// filled rather than the highest number continued.
TEST(CreateFirstFree, ClaimsTheFirstNameNothingHolds) {
  struct Case {
    const char* what;
    std::vector<Entry> existing;
    const char* subfolder;  // where to create, under the temporary folder; "" for itself
    // The cap counts names, not the highest number: 3 allows form-0 to form-2, and 0 allows none.
    // Without a value the search has no cap.
    std::optional<unsigned> max_names;
    const char* want_name;   // the file made, or "" for an error
    std::string want_error;  // with "<dir>" for the temporary folder
  };
  const Case cases[] = {
      {"a free first name", {}, "", std::nullopt, "form-0.pdf", ""},
      {"taken names skipped", {{0, Held::File}, {1, Held::File}}, "", std::nullopt, "form-2.pdf", ""},
      {"a gap is used", {{0, Held::File}, {2, Held::File}}, "", std::nullopt, "form-1.pdf", ""},
      {"a dangling link is not followed", {{0, Held::DanglingLink}}, "", std::nullopt, "form-1.pdf", ""},
      {"a folder in the way", {{0, Held::Folder}, {1, Held::File}}, "", std::nullopt, "form-2.pdf", ""},
      {"a missing folder", {}, "missing", std::nullopt, "",
       "cannot create <dir>/missing/form-0.pdf: No such file or directory"},
      {"a file as the folder", {{0, Held::File}}, "form-0.pdf", std::nullopt, "",
       "cannot create <dir>/form-0.pdf/form-0.pdf: Not a directory"},
      {"the last name under the cap", {{0, Held::File}, {1, Held::Folder}}, "", 3u, "form-2.pdf", ""},
      {"every name under the cap taken", {{0, Held::File}, {1, Held::DanglingLink}}, "", 2u, "",
       "no free name for form-0.pdf in <dir>"},
      {"a cap of none", {}, "", 0u, "", "no free name for form-0.pdf in <dir>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedTempDir tmp;
    // The target of the dangling links. The test itself never creates it, so if it exists after
    // the call, the creation went through a link.
    const fs::path outside = tmp / "outside";
    for (const Entry& e : c.existing) {
      const fs::path at = tmp / name_for(e.n);
      switch (e.held) {
        case Held::File:
          std::ofstream(at) << "earlier";
          break;
        case Held::Folder:
          fs::create_directory(at);
          break;
        case Held::DanglingLink:
          fs::create_symlink(outside, at);
          break;
      }
    }
    // Joining an empty subfolder would add a trailing slash to the path and so change the expected
    // error text.
    const fs::path folder = std::string(c.subfolder).empty() ? tmp.path() : tmp / c.subfolder;

    auto created = create_first_free(folder, name_for, 0600, c.max_names);

    if (std::string(c.want_name).empty()) {
      ASSERT_FALSE(created) << created->path;
      std::string want = c.want_error;
      // The temporary folder's name differs on each run, so it is put in here; 5 is the length of
      // the placeholder.
      if (const auto at = want.find("<dir>"); at != std::string::npos) want.replace(at, 5, tmp.path().string());
      EXPECT_EQ(created.error(), want);
    } else {
      ASSERT_TRUE(created) << created.error();
      EXPECT_EQ(created->path, folder / c.want_name);
      ASSERT_GE(created->fd.get(), 0);
      EXPECT_EQ(write_all(created->fd.get(), bytes("%PDF")), 0);
      EXPECT_EQ(created->fd.close_checked(), 0);
      EXPECT_EQ(content_of(created->path), "%PDF");
      struct stat st {};
      // lstat looks at the name itself, so a link would show up as a link and fail the
      // regular-file check.
      ASSERT_EQ(::lstat(created->path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // symlink_status keeps a link from being followed here too, so even a dangling link at this
    // place would count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << "a link was followed";
    for (const Entry& e : c.existing) {
      const fs::path at = tmp / name_for(e.n);
      switch (e.held) {
        case Held::File:
          EXPECT_EQ(content_of(at), "earlier") << at;
          break;
        case Held::Folder:
          EXPECT_TRUE(fs::is_empty(at)) << at;
          break;
        case Held::DanglingLink:
          EXPECT_EQ(fs::read_symlink(at), outside) << at;
          break;
      }
    }
  }
}

TEST(WriteAll, WritesEveryByteOrAnswersTheError) {
  struct Case {
    const char* what;
    std::size_t size;
    int open_flags;
    // Zero for success, otherwise the errno value that write_all must return.
    int want;
  };
  const Case cases[] = {
      {"nothing", 0, O_WRONLY, 0},
      {"a few bytes", 5, O_WRONLY, 0},
      {"more than one write may take", std::size_t{8} << 20, O_WRONLY, 0},
      {"a descriptor not open for writing", 5, O_RDONLY, EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedTempDir tmp;
    const fs::path path = tmp / "out";
    // The file has to exist beforehand, because the open flags below do not include O_CREAT.
    std::ofstream(path) << "";
    UniqueFd fd(::open(path.c_str(), c.open_flags | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    std::string data(c.size, '\0');
    // The letters repeat every 26 bytes, so a lost or doubled piece shifts the pattern unless its
    // length is a multiple of 26; a constant fill would hide more mistakes.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);

    EXPECT_EQ(write_all(fd.get(), bytes(data)), c.want);
    EXPECT_EQ(fd.close_checked(), 0);
    // After the checked close the handle must hold no descriptor, or its destructor could close a
    // number that has since been reused.
    EXPECT_EQ(fd.get(), -1);
    EXPECT_EQ(content_of(path), c.want == 0 ? data : "");
  }
}

}  // namespace

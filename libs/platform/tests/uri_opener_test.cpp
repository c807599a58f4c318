// A program of its own: GIO reads the XDG variables once, so they are set before its first use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/scoped_temp_dir.h"
#include "platform/uri_opener.h"

namespace {

namespace fs = std::filesystem;
using vtn::platform::GioUriOpener;
using vtn::platform::ScopedTempDir;

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A throw-away desktop: one handler for the scheme "vtntest" that writes the address it was given to a file.
class GioUriOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (tmp / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (tmp / "none").c_str(), 1);
    const fs::path handler = tmp / "handler";
    write_text(handler, "#!/bin/sh\nprintf '%s' \"$1\" > '" + out.string() + ".part' && mv '" + out.string() +
                            ".part' '" + out.string() + "'\n");
    ::chmod(handler.c_str(), 0755);
    write_text(tmp / "data/applications/vtn-test-handler.desktop",
               "[Desktop Entry]\nType=Application\nName=Test handler\nNoDisplay=true\nExec=" + handler.string() +
                   " %u\nMimeType=x-scheme-handler/vtntest;\n");
    write_text(tmp / "config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/vtntest=vtn-test-handler.desktop\n");
  }

  // The handler runs as a process of its own; wait for its file (a bound for a broken set-up, not a measurement).
  std::optional<std::string> handler_output() const {
    for (int i = 0; i < 400 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(out)) return std::nullopt;
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScopedTempDir tmp;
  fs::path out = tmp / "opened";
};

TEST_F(GioUriOpenerTest, HandsTheAddressToTheSchemesDefaultHandler) {
  GioUriOpener opener;
  const std::string uri = "vtntest://forms.example/submit?id=42&lang=en";
  const auto opened = opener.open_uri(uri);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(handler_output(), uri);
}

TEST_F(GioUriOpenerTest, ReportsWhatCannotBeOpened) {
  GioUriOpener opener;
  const auto no_handler = opener.open_uri("vtnnohandler://x/");
  ASSERT_FALSE(no_handler);
  EXPECT_NE(no_handler.error().find("cannot open"), std::string::npos);
  EXPECT_FALSE(opener.open_uri(std::string("vtntest://a\0b", 13)));
}

}  // namespace

// The Frame's registration rules and the errors run() reports before a window exists. No display needed.
#include "frame/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

namespace vtn::frame {
namespace {

// Enough to pass the check for an asset loader; the loader itself finds nothing for any path.
Config config_with_assets() {
  Config config;
  config.window.title = "Test";
  config.assets = [](std::string_view) { return std::optional<Asset>{}; };
  return config;
}

// A handler that is not empty, which is all registration asks for; it would drop its responder
// without an answer.
const SchemeHandler kServeNothing = [](const SchemeRequest&, SchemeResponder) {};
const FrameCommand kAnswerNothing = [](const CommandCall&, Responder) {};

TEST(FrameRegistration, RefusesTakenMalformedAndEmptyRegistrations) {
  Frame frame{config_with_assets()};
  // Both must succeed first: the table below relies on the names files and check being taken.
  ASSERT_TRUE(frame.add_scheme("files", kServeNothing));
  ASSERT_TRUE(frame.add_frame_command("check", kAnswerNothing));

  struct Case {
    std::expected<void, FrameError> result;
    const char* message;
  };
  // The registrations run in this order while the array is being built, before the loop looks at
  // any result. A null handler is refused even though the name other is free and well formed.
  const Case cases[] = {
      {frame.add_scheme("files", kServeNothing), "scheme `files` is already registered"},
      {frame.add_scheme("app", kServeNothing), "scheme `app` is reserved"},
      {frame.add_scheme("ipc", kServeNothing), "scheme `ipc` is reserved"},
      {frame.add_scheme("Files", kServeNothing), "scheme `Files` must begin with a lower-case letter"},
      {frame.add_scheme("other", nullptr), "scheme `other` needs a handler"},
      {frame.add_frame_command("check", kAnswerNothing), "frame command `check` is already registered"},
      {frame.add_frame_command("a/b", kAnswerNothing), "command name `a/b` holds a character a URL path would change"},
      {frame.add_frame_command("restart", nullptr), "frame command `restart` needs a handler"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result) << c.message;
    EXPECT_EQ(c.result.error().message, c.message);
  }
}

TEST(FrameRun, ReportsAMissingAssetLoaderAndRunsOnlyOnce) {
  Frame frame{Config{}};
  const auto first = frame.run();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "the frame needs an asset loader");
  // A failed run uses up the frame as well: the second call no longer complains about the loader,
  // and registration is closed from then on.
  const auto second = frame.run();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "the frame has already run");
  EXPECT_FALSE(frame.add_scheme("late", kServeNothing));
}

TEST(FrameRun, ReportsAMissingDisplay) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  Frame frame{config_with_assets()};
  // Shows that the display is checked before the hook: a program's setup must not have run when no
  // window can come.
  bool setup_called = false;
  frame.set_setup_hook([&](Frame&) -> std::expected<void, std::string> {
    setup_called = true;
    return {};
  });
  const auto ran = frame.run();
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, "cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
  EXPECT_FALSE(setup_called);
}

TEST(FrameThreads, SpawnRunsOnAWorkerAndRunOnMainRunsHereAtOnce) {
  Frame frame{config_with_assets()};
  std::promise<std::thread::id> worker;
  frame.spawn([&worker] { worker.set_value(std::this_thread::get_id()); });
  // get() blocks until the worker has stored its id, so a task that never ran would hang the test
  // here.
  EXPECT_NE(worker.get_future().get(), std::this_thread::get_id());

  bool ran_here = false;
  // Called on the thread that made the frame, the function runs inside the call, before run() and
  // without a main loop. That is why the flag can be checked on the next line.
  frame.run_on_main([&] { ran_here = true; });
  EXPECT_TRUE(ran_here);
}

}  // namespace
}  // namespace vtn::frame

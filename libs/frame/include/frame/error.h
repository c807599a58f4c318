// The one error type the frame hands back: a sentence meant for a log or a fatal start-up line.
#pragma once

#include <optional>
#include <string>

namespace vtn::frame {

struct FrameError {
  std::string message;
  // Set when the setup hook returned an error: that error as the hook gave it, so that a program prints
  // its own start-up failures in its own words (message then reads "setup failed: <it>").
  std::optional<std::string> setup_error = std::nullopt;
};

}  // namespace vtn::frame

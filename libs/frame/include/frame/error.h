// The one error type the frame hands back: a sentence meant for a log or a fatal start-up line.
#pragma once

#include <string>

namespace vtn::frame {

struct FrameError {
  std::string message;
};

}  // namespace vtn::frame

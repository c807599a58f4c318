// Two minisign key pairs made once for a test suite by the real minisign program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/minisign_tool.h"
#include "support/temp_dir.h"

namespace vtn::updater::testing {

struct Signers {
  TempDir folder;
  std::optional<MinisignKeyPair> publisher;
  std::optional<MinisignKeyPair> stranger;
  std::string error;

  Signers() {
    publisher = MinisignKeyPair::generate(folder.path(), "publisher", &error);
    if (publisher) stranger = MinisignKeyPair::generate(folder.path(), "stranger", &error);
  }
  bool ready() const { return publisher && stranger; }
};

// A program file as the update server would publish it.
inline std::string program_bytes(std::string_view marker) {
  std::string bytes("\x7f" "ELF\x02\x01\x01", 7);
  bytes += std::string(9, '\0');
  bytes += marker;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) & 0xff));
  return bytes;
}

}  // namespace vtn::updater::testing

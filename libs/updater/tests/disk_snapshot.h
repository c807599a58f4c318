// What a folder holds: each entry's name, kind, mode, inode and content, to prove a failure changed nothing.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/run_tool.h"

namespace vtn::updater::testing {

struct EntryState {
  unsigned mode = 0;
  ino_t inode = 0;
  std::string content;
  bool operator==(const EntryState&) const = default;
};

inline std::map<std::string, EntryState> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, EntryState> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    EntryState s{static_cast<unsigned>(st.st_mode), st.st_ino, {}};
    if (S_ISREG(st.st_mode)) s.content = read_file(entry.path().string());
    out[entry.path().filename().string()] = s;
  }
  return out;
}

inline unsigned permission_bits(const std::filesystem::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return static_cast<unsigned>(st.st_mode & 07777);
}

}  // namespace vtn::updater::testing

// Whether one file may have changed since it was last read, told by the kernel (inotify) instead of by
// opening the file: a reader that re-reads only on a change still sees every change completed before it asks.
#pragma once

#include <filesystem>
#include <string>

#include "platform/fd.h"

namespace vtn::platform {

class FileWatch {
 public:
  // Watches the entry `name` of the folder `dir`: its creation, removal, renaming, writes and permissions,
  // and writes through any other name of the same file. Without a watch (no such folder, no inotify) every
  // question is answered "changed".
  FileWatch(std::filesystem::path dir, std::string name);

  // True when the file may have changed since the last call that returned true (or the kernel dropped
  // events meanwhile); true the first time, and from the moment the folder itself is removed or renamed.
  // When it is true, call `follow_file`, then read the file.
  bool changed();
  // Watches the file that the name now stands for (the one about to be read), so that a write to it
  // through another name counts too.
  void follow_file();

 private:
  std::filesystem::path path_;
  std::string name_;
  UniqueFd fd_;
  int dir_watch_ = -1;
  bool lost_ = false;
  bool first_ = true;
};

}  // namespace vtn::platform

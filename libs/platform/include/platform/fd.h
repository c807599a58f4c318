// An owned file descriptor, and writing a whole buffer to one.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace vtn::platform {

// Closes its descriptor when it goes, unless closed before.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  // Closes now: 0, or the errno of the failed close, which can be a write error the system deferred.
  int close_checked();

 private:
  int fd_ = -1;
};

// Writes all of `data`, going on after interrupted and partial writes: 0, or the errno of the failed write.
int write_all(int fd, std::span<const std::uint8_t> data);

}  // namespace vtn::platform

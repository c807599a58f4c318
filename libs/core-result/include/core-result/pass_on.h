// Passing a failure on: the one way a function hands back the error of a call it made.
#pragma once

#include <expected>
#include <utility>

namespace vtn {

// The error of the failed `r`, to return from a function with the same error type.
template <class T, class E>
std::unexpected<E> pass_on(std::expected<T, E>& r) {
  return std::unexpected(std::move(r.error()));
}

template <class T, class E>
std::unexpected<E> pass_on(const std::expected<T, E>& r) {
  return std::unexpected(r.error());
}

}  // namespace vtn

// Returns the error of `expr` when it failed; a value it holds is dropped.
#define VTN_TRY(expr)                                           \
  do {                                                          \
    auto vtn_try_r_ = (expr);                                   \
    if (!vtn_try_r_) return ::vtn::pass_on(vtn_try_r_);         \
  } while (0)

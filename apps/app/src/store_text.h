// The store's failures as the web interface shows them: one text for every command.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "core-store/store.h"

namespace vtn {

inline std::string to_text(const StoreError& e) { return e.message(); }

// The store's answer with its failure as that text.
template <class T>
std::expected<T, std::string> as_text_error(std::expected<T, StoreError> r) {
  if (!r) return std::unexpected(to_text(r.error()));
  return std::move(*r);
}

// A write's answer (the rows it changed) as plain success, or its failure as that text.
inline std::expected<void, std::string> done_or_text(const std::expected<std::int64_t, StoreError>& r) {
  if (!r) return std::unexpected(to_text(r.error()));
  return {};
}

}  // namespace vtn

// Rendering a command body's result as the call's answer. The body returns its result, or
// std::expected<result, std::string> whose error text rejects the call. Results:
//   void                JSON null
//   std::string         JSON string
//   std::int64_t, bool  JSON number / boolean
//   Bytes               JSON array of numbers
//   RawBytes            the bytes themselves as the response body
//   nlohmann::ordered_json, or any record with `nlohmann::ordered_json to_json(const R&)`,
//   or a std::vector of those: compact JSON, keys in the record's order.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "command.h"
#include "core-crypto/bytes.h"
#include "raw_bytes.h"

namespace vtn::command_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsExpected : std::false_type {};
template <class T>
struct IsExpected<std::expected<T, std::string>> : std::true_type {};

template <class T>
nlohmann::ordered_json result_json(const T& v) {
  if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    return v;
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return nlohmann::ordered_json(v);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t>) {
    return nlohmann::ordered_json(v);
  } else if constexpr (std::is_same_v<T, Bytes>) {
    auto a = nlohmann::ordered_json::array();
    for (auto b : v) a.push_back(static_cast<unsigned>(b));
    return a;
  } else if constexpr (IsVector<T>::value) {
    auto a = nlohmann::ordered_json::array();
    for (const auto& e : v) a.push_back(result_json(e));
    return a;
  } else {
    return to_json(v);  // the record's own fixed-order form
  }
}

std::string compact(const nlohmann::ordered_json& j);

template <class T>
CommandReply render_value(T&& v) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, RawBytes>) {
    return CommandReply::raw_bytes(std::move(v.bytes));
  } else {
    return CommandReply::json(compact(result_json(v)));
  }
}

// Runs the body through `run_body`, whose result type is R, and renders what it returns.
template <class R, class Call>
CommandReply render(Call&& run_body) {
  if constexpr (std::is_void_v<R>) {
    run_body();
    return CommandReply::null();
  } else if constexpr (IsExpected<R>::value) {
    auto r = run_body();
    if (!r) return CommandReply::reject(std::move(r.error()));
    if constexpr (std::is_void_v<typename R::value_type>) {
      return CommandReply::null();
    } else {
      return render_value(std::move(*r));
    }
  } else {
    return render_value(run_body());
  }
}

}  // namespace vtn::command_detail

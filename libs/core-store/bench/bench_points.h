// The data points and key that the store benchmarks measure with, and the two statements they compare against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core-crypto/seal.h"

namespace vtn::bench {

constexpr int kPoints = 10000;

constexpr const char* kUpsert =
    "INSERT INTO data_points(profile_id, key, value_enc, updated_at) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(profile_id, key) DO UPDATE SET value_enc = excluded.value_enc, updated_at = excluded.updated_at";
constexpr const char* kList = "SELECT key, value_enc FROM data_points WHERE profile_id = ?1 ORDER BY key";

struct Point {
  std::string key;
  std::string value;
};

inline const std::vector<Point>& points() {
  static const std::vector<Point> p = [] {
    std::vector<Point> v;
    v.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      // Keys in a scattered order; values of typical data-point length (about 20 to 60 bytes).
      const int k = (i * 7919) % kPoints;
      char key[32];
      std::snprintf(key, sizeof key, "field_%05d", k);
      std::string value = "value " + std::to_string(k) + " \u2014 \u00dcn\u00efc\u00f6d\u00e9 text";
      value.append(static_cast<std::size_t>(k % 24), 'x');
      v.push_back({key, value});
    }
    return v;
  }();
  return p;
}

inline Key32 bench_key() {
  Key32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return k;
}

}  // namespace vtn::bench

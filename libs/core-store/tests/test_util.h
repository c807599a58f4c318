// Helpers shared by the core-store tests: a private temporary folder and a raw SQLite connection
// to the same file, used to look at and to damage what the Store wrote.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core-crypto/bytes.h"
#include "platform/scoped_temp_dir.h"

namespace vtn::test {

// The store takes paths as text.
class TempDir {
 public:
  std::string path() const { return dir_.path().string(); }
  std::string file(const std::string& name) const { return (dir_.path() / name).string(); }

 private:
  platform::ScopedTempDir dir_;
};

// A plain connection (foreign keys left at the build's default) for inspecting and tampering.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("raw open failed");
    }
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* get() const { return db_; }

  void exec(const std::string& sql) const {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err != nullptr ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error("raw exec failed: " + msg + " in: " + sql);
    }
  }

  // Every row of `sql`, each column as SQLite's quote() form would show it (type-revealing).
  std::vector<std::string> rows(const std::string& sql) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("raw prepare failed: ") + sqlite3_errmsg(db_));
    }
    std::vector<std::string> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i > 0) row += "|";
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_NULL: row += "NULL"; break;
          case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(st, i)); break;
          case SQLITE_FLOAT: row += std::to_string(sqlite3_column_double(st, i)); break;
          case SQLITE_TEXT:
            row += "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                     static_cast<std::size_t>(sqlite3_column_bytes(st, i))) + "'";
            break;
          default: {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
            int n = sqlite3_column_bytes(st, i);
            static constexpr char hex[] = "0123456789ABCDEF";
            row += "X'";
            for (int k = 0; k < n; ++k) {
              row += hex[p[k] >> 4];
              row += hex[p[k] & 15];
            }
            row += "'";
          }
        }
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("raw step failed: ") + sqlite3_errmsg(db_));
    return out;
  }

  std::int64_t count(const std::string& sql) const { return std::stoll(rows(sql).at(0)); }

  // Every row of all seven tables, sorted within each table: a snapshot to compare before and after.
  std::vector<std::string> snapshot() const {
    std::vector<std::string> all;
    for (const char* t : {"profiles", "data_points", "form_instances", "form_versions", "form_blobs",
                          "history_events", "signatures"}) {
      auto r = rows(std::string("SELECT * FROM ") + t);
      std::sort(r.begin(), r.end());
      for (auto& line : r) all.push_back(std::string(t) + ": " + line);
    }
    return all;
  }

  // Writes `bytes` as the value_enc BLOB of an existing data point.
  void set_value_enc(const std::string& profile_id, const std::string& key, ByteView bytes) const {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "UPDATE data_points SET value_enc = ?1 WHERE profile_id = ?2 AND key = ?3", -1, &st,
                       nullptr);
    static const char empty = 0;
    sqlite3_bind_blob(st, 1, bytes.empty() ? static_cast<const void*>(&empty) : bytes.data(),
                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, profile_id.data(), static_cast<int>(profile_id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || sqlite3_changes(db_) != 1) throw std::runtime_error("set_value_enc failed");
  }

  // Reads a BLOB column of the first row of `sql`.
  Bytes blob(const std::string& sql) const {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    Bytes out;
    if (sqlite3_step(st) == SQLITE_ROW) {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
      out.assign(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace vtn::test

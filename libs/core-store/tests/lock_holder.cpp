// A second program on the same vault.db, for the two-process tests: it takes a lock through its own
// raw SQLite connection, prints "ready", holds the lock for a while, then commits and exits.
//
//   core_store_lock_holder PATH write KEYHEX PROFILE KEY VALUE HOLD_MS   BEGIN IMMEDIATE + one data point
//   core_store_lock_holder PATH exclusive HOLD_MS                        BEGIN EXCLUSIVE
//   core_store_lock_holder PATH read HOLD_MS                             BEGIN + a read (a shared lock)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "core-crypto/hex.h"
#include "core-crypto/seal.h"

namespace {

[[noreturn]] void die(sqlite3* db, const char* what) {
  std::fprintf(stderr, "lock_holder: %s: %s\n", what, db != nullptr ? sqlite3_errmsg(db) : "?");
  std::exit(2);
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(db, sql);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string mode = argv[2];
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) die(db, "open");
  sqlite3_busy_timeout(db, 10000);
  long hold_ms = 0;

  if (mode == "write" && argc == 8) {
    auto key = vtn::hex_decode_32(argv[3]);
    if (!key) return 2;
    hold_ms = std::atol(argv[7]);
    exec(db, "BEGIN IMMEDIATE");
    vtn::Bytes sealed = vtn::seal(*key, vtn::as_bytes(argv[6]));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO data_points(profile_id, key, value_enc, updated_at) VALUES(?1, ?2, ?3, 7)",
                           -1, &st, nullptr) != SQLITE_OK) {
      die(db, "prepare");
    }
    sqlite3_bind_text(st, 1, argv[4], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, argv[5], -1, SQLITE_STATIC);
    sqlite3_bind_blob(st, 3, sealed.data(), static_cast<int>(sealed.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) die(db, "insert");
    sqlite3_finalize(st);
  } else if (mode == "exclusive" && argc == 4) {
    hold_ms = std::atol(argv[3]);
    exec(db, "BEGIN EXCLUSIVE");
  } else if (mode == "read" && argc == 4) {
    hold_ms = std::atol(argv[3]);
    exec(db, "BEGIN");
    exec(db, "SELECT COUNT(*) FROM data_points");  // takes the shared lock, kept until COMMIT
  } else {
    return 2;
  }

  std::printf("ready\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
  exec(db, "COMMIT");
  sqlite3_close(db);
  return 0;
}

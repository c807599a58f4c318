// Shared fixtures for the app-core tests: a private temporary data folder, an AppState over a
// vault file inside it, and a synchronous way to make one command call.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_state.h"
#include "command.h"
#include "core-crypto/seal.h"
#include "core-store/store.h"
#include "platform/scoped_temp_dir.h"

namespace vtn::testing {

using TempDir = platform::ScopedTempDir;

// `state` with its clock stopped at `now`.
inline AppState& at(AppState& state, std::int64_t now) {
  state.clock = [now] { return now; };
  return state;
}

// An AppState whose vault is data_dir/vault.db under `vault_key` (a fresh key when none is given).
inline std::unique_ptr<AppState> make_state(const std::filesystem::path& data_dir,
                                            std::optional<Key32> vault_key = std::nullopt) {
  auto store = Store::open_store((data_dir / "vault.db").string(), vault_key ? *vault_key : random_key());
  if (!store) {
    ADD_FAILURE() << "open_store: " << store.error().message();
    std::abort();
  }
  return std::make_unique<AppState>(data_dir, std::move(*store), random_key());
}

// Makes one call and returns its answer (nothing when the name is not a command); fails the test
// unless a known call was answered exactly once.
inline std::optional<CommandReply> call_command(const CommandEnv& env, CommandCall call_in) {
  int answers = 0;
  CommandReply reply;
  const bool known = dispatch_command(env, std::move(call_in), [&](CommandReply r) {
    ++answers;
    reply = std::move(r);
  });
  if (!known) {
    EXPECT_EQ(answers, 0);
    return std::nullopt;
  }
  EXPECT_EQ(answers, 1);
  return reply;
}

inline CommandReply run(const CommandEnv& env, const std::string& name,
                        nlohmann::json args = nlohmann::json::object()) {
  auto reply = call_command(env, CommandCall{name, std::move(args)});
  if (!reply) {
    ADD_FAILURE() << "command not found: " << name;
    return CommandReply::reject("not found");
  }
  return *reply;
}

// The whole file, or nothing when it cannot be read.
inline std::optional<std::string> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CommandReply ok_json(std::string text) { return CommandReply::json(std::move(text)); }
inline CommandReply rejected(std::string text) { return CommandReply::reject(std::move(text)); }

}  // namespace vtn::testing

namespace vtn {
inline void PrintTo(const CommandReply& r, std::ostream* os) {
  const char* kind = r.kind == CommandReply::Kind::Json ? "Json" : r.kind == CommandReply::Kind::Raw ? "Raw" : "Reject";
  *os << kind << "(" << r.text << (r.raw.empty() ? "" : ", raw " + std::to_string(r.raw.size()) + " bytes") << ")";
}
}  // namespace vtn

// The saved-forms listing of a profile with 100 forms of three versions each, on a vault.db on disk: the one
// statement of list_instance_summaries against the reads it replaces (list_instances, then list_versions,
// load_version_values of the latest, count_events and list_signatures per instance), in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "core-store/store.h"
#include "platform/scoped_temp_dir.h"
#include "ratio.h"

namespace {

// Both benchmarks read one vault that is filled once, on the first call to vault(), and shared for
// the rest of the run. That call comes before each timing loop, so the filling is never measured.
constexpr int kForms = 100;

vtn::Store& vault() {
  static vtn::platform::ScopedTempDir dir;
  // Declared after dir, so it is destroyed first and the connection closes before the folder's
  // destructor runs.
  static vtn::Store store = [] {
    vtn::Key32 key{};
    key.fill(0x5a);
    auto s = vtn::Store::open_store((dir.path() / "vault.db").string(), key);
    if (!s) throw std::runtime_error(s.error().message());
    // One transaction spans all 725 writes (100 forms with 7 each, plus 25 signatures), so they
    // are committed once; a throw below rolls them back.
    auto tx = s->begin_transaction();
    if (!tx) throw std::runtime_error(tx.error().message());
    for (int f = 0; f < kForms; ++f) {
      const std::string id = "p:brought:form-" + std::to_string(f);
      std::map<std::string, std::string> values = {{"name", "Form " + std::to_string(f)}};
      for (int k = 0; k < 20; ++k) values["field_" + std::to_string(k)] = "a value of some length " + std::to_string(k);
      bool ok = s->create_instance(id, "p", "Form", 1000 + f).has_value();
      for (std::int64_t v = 0; v < 3; ++v) {
        // After the first failure ok stays false and short-circuits the remaining writes of this
        // form.
        ok = ok && s->save_version(id, values, 2000 + v) && s->add_event(id, "save", 2000 + v);
      }
      // Forms 0, 4, ... 96 are signed, so the listing meets both signed and unsigned forms.
      if (f % 4 == 0) ok = ok && s->save_signature(id, {1, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 9});
      if (!ok) throw std::runtime_error("filling the vault failed");
    }
    // Must come before the store is moved out: a committed transaction no longer holds the
    // connection.
    if (!tx->commit()) throw std::runtime_error("commit failed");
    return std::move(*s);
  }();
  return store;
}

void BM_ListingPerInstanceReads(benchmark::State& state) {
  vtn::Store& s = vault();
  for (auto _ : state) {
    std::int64_t seen = 0;
    const auto rows = s.list_instances("p").value();
    for (const vtn::InstanceRow& row : rows) {
      auto versions = s.list_versions(row.id).value();
      // back() needs at least one version; the filling gives each form three.
      auto values = s.load_version_values(row.id, versions.back().version_no).value();
      // Each form adds 3 events, 21 values and 0 or 1 signature: 2425 in all, from 401 store
      // calls.
      seen += s.count_events(row.id, "save").value() + static_cast<std::int64_t>(values.size()) +
              static_cast<std::int64_t>(s.list_signatures(row.id).value().size());
    }
    benchmark::DoNotOptimize(seen);
  }
}

void BM_ListingOneStatement(benchmark::State& state) {
  vtn::Store& s = vault();
  for (auto _ : state) benchmark::DoNotOptimize(s.list_instance_summaries("p", "save").value());
}

BENCHMARK(BM_ListingPerInstanceReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingOneStatement)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // These strings must match the function names registered above.
  return vtn::bench::run_with_ratios(argc, argv, {{"BM_ListingOneStatement", "BM_ListingPerInstanceReads", 1.0}});
}

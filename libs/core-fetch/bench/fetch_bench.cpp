// A 25 MiB download from a loopback server: fetch_public_url (guard, redirect policy, connect-time
// check, size cap) against a bare libcurl transfer of the same file into memory.
#include <curl/curl.h>

#include <string>

#include "core-fetch/fetch.h"
#include "ratio.h"
#include "support/test_server.h"

namespace {

const std::string& file() { return vtn::testing::pattern_body(vtn::MAX_DOWNLOAD_BYTES); }
vtn::testing::TestServer& server() { return vtn::testing::full_size_download_server(); }

void BM_FetchPublicUrl(benchmark::State& state) {
  vtn::TestNetwork net;
  net.http_port = server().port();
  std::size_t capacity = 0, size = 0;
  for (auto _ : state) {
    auto body = vtn::fetch_public_url("http://files.example.test/form.pdf", net);
    if (!body || body->size() != file().size()) state.SkipWithError("download failed");
    if (body) capacity = body->capacity(), size = body->size();
    benchmark::DoNotOptimize(body);
  }
  // What the body holds in memory per byte of file: the buffer is sized once from Content-Length.
  state.counters["held_per_byte"] = size ? static_cast<double>(capacity) / static_cast<double>(size) : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file().size()));
}
BENCHMARK(BM_FetchPublicUrl)->Unit(benchmark::kMillisecond);

std::size_t append(char* data, std::size_t size, std::size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

void BM_BareCurl(benchmark::State& state) {
  const std::string url = "http://127.0.0.1:" + std::to_string(server().port()) + "/form.pdf";
  for (auto _ : state) {
    std::string body;
    body.reserve(file().size());  // the best a bare transfer can do: one buffer, sized in advance
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(h) != CURLE_OK || body.size() != file().size()) state.SkipWithError("download failed");
    curl_easy_cleanup(h);
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file().size()));
}
BENCHMARK(BM_BareCurl)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return vtn::bench::run_with_ratios(argc, argv, {{"BM_FetchPublicUrl", "BM_BareCurl", 1.3}});
}

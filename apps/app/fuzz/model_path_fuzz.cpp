// libFuzzer target for vtnmodel:// request paths: percent_decode against a plain reference, and the
// path decision of serve_model_file against a small data folder made once per process, with files
// beside and inside the models folder that must never be served.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "command.h"
#include "core-text/utf8.h"
#include "model_scheme.h"

namespace {

namespace fs = std::filesystem;

// Written apart from the code under test: "%" and two hex digits, nothing else.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string reference_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.size() - i >= 3 && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return vtn::utf8_lossy(out);
}

struct DataFolder {
  fs::path root;
  fs::path models;
  DataFolder() {
    std::string tmpl = (fs::temp_directory_path() / "vtn-model-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root = tmpl;
    models = root / "models";
    // Servable.
    write(models / "m.json");
    write(models / "sub" / "w.bin");
    write(models / "a b" / "c.bin");
    // Present but out of reach: a drive-like folder, the data folder itself, and a sibling name.
    write(models / "C:" / "d.bin");
    write(root / "secret.json");
    write(root / "models.json");
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static void write(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
  }
  bool servable(const fs::path& file) const {
    const fs::path f = file.lexically_normal();
    return f == models / "m.json" || f == models / "sub" / "w.bin" || f == models / "a b" / "c.bin";
  }
};

const DataFolder& folder() {
  static const DataFolder f;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string decoded = vtn::percent_decode(text);
  if (!vtn::is_valid_utf8(decoded)) std::abort();
  if (decoded != reference_decode(text)) std::abort();

  vtn::AppHandle no_folder;
  no_folder.app_data_dir = std::unexpected(std::string("no data folder"));
  if (vtn::serve_model_file(no_folder, text) != vtn::ModelFileAnswer{}) std::abort();

  vtn::AppHandle app;
  app.app_data_dir = folder().root;
  const vtn::ModelFileAnswer answer = vtn::serve_model_file(app, text);
  if (answer.status == 404) {
    if (answer != vtn::ModelFileAnswer{}) std::abort();
  } else {
    if (answer.status != 200 || !folder().servable(answer.file)) std::abort();
    const bool json = decoded.ends_with(".json");
    if (answer.content_type != (json ? "application/json" : "application/octet-stream")) std::abort();
  }
  return 0;
}

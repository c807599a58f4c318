// vtnmodel://localhost/<path>: the models folder of the application's data folder, read-only, for
// the interface's translation models and recognition data. The handler only decides; the frame
// streams the chosen file from a worker, so a model of hundreds of megabytes is never held whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vtn {

struct AppHandle;

struct ModelFileAnswer {
  int status = 404;            // 200 or 404; a 404 has no body and no headers of its own
  std::string content_type;    // 200: "application/json" for a path ending ".json", else "application/octet-stream"
  std::filesystem::path file;  // 200: the regular file to send

  bool operator==(const ModelFileAnswer&) const = default;
};

// "%" and two hex digits become that byte, any other "%" stays; "+" stays. The bytes are then read
// as UTF-8 with U+FFFD for each invalid sequence.
std::string percent_decode(std::string_view text);

// The answer for a request path as sent (not decoded, without the query). Served only from
// app_data_dir/models (whatever VTN_DATA_DIR says): leading "/" are dropped, the rest decoded and
// split at "/" and "\"; an absolute path, a drive prefix, a ".." component or a NUL byte answers
// 404, as do a missing file and a folder.
ModelFileAnswer serve_model_file(const AppHandle& app, std::string_view request_path);

}  // namespace vtn

// The JSON the frame's updater commands answer the page with (compact, keys in this order).
#pragma once

#include <string>

#include "updater/updater.h"

namespace vtn::updater {

// {"available":true,"version":"1.0.7","notes":"...","pub_date":"..."}
// {"available":false,"version":null,"notes":null,"pub_date":null}
std::string check_json(const CheckResult& result);

// {"downloaded":1024,"total":4096}, total null when unknown
std::string progress_json(const DownloadProgress& progress);

// {"version":"1.0.7","size":4096}
std::string download_json(const DownloadResult& result);

}  // namespace vtn::updater

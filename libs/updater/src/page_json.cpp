/*
 * Turns the updater's results into compact JSON text. Members keep the order in which they are
 * assigned, and a value that is not there is written as null, so a reader finds the same members
 * in either case.
 */
#include "updater/page_json.h"

#include <nlohmann/json.hpp>

namespace vtn::updater {
namespace {

using nlohmann::ordered_json;

// Manifest texts passed the parser's UTF-8 check; replace keeps dump() from throwing all the same.
std::string dump(const ordered_json& j) { return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace); }

}  // namespace

// The update's url and signature are left out of the text.
std::string check_json(const CheckResult& result) {
  ordered_json j;
  j["available"] = result.update.has_value();
  if (result.update) {
    j["version"] = result.update->version;
    j["notes"] = result.update->notes;
    j["pub_date"] = result.update->pub_date;
  } else {
    j["version"] = nullptr;
    j["notes"] = nullptr;
    j["pub_date"] = nullptr;
  }
  return dump(j);
}

std::string progress_json(const DownloadProgress& progress) {
  ordered_json j;
  j["downloaded"] = progress.downloaded;
  if (progress.total) {
    j["total"] = *progress.total;
  } else {
    // No total is known when the response gave no Content-Length.
    j["total"] = nullptr;
  }
  return dump(j);
}

std::string download_json(const DownloadResult& result) {
  ordered_json j;
  j["version"] = result.version;
  j["size"] = result.size;
  return dump(j);
}

}  // namespace vtn::updater

#include "native-host/messages.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "core-text/utf8.h"
#include "native-host/reply.h"

namespace vtn::host {
namespace {

using Handler = Json (*)(HostVault&, const Json&, const AutofillPlaces&);

Json store_error_reply(const StoreError& e) { return error_reply(e.debug()); }

Json ping(HostVault&, const Json&, const AutofillPlaces&) { return Json{{"ok", true}, {"pong", true}}; }

Json list_profiles(HostVault& v, const Json&, const AutofillPlaces&) {
  auto profiles = v.store.list_profiles();
  if (!profiles) return store_error_reply(profiles.error());
  // The counts are a decoration: without them every profile shows 0.
  auto counts = v.store.data_point_counts();
  Json list = Json::array();
  for (const auto& p : *profiles) {
    std::int64_t count = 0;
    if (counts) {
      if (auto it = counts->find(p.id); it != counts->end()) count = it->second;
    }
    list.push_back(Json{{"id", p.id}, {"name", p.name}, {"count", count}});
  }
  return Json{{"ok", true}, {"profiles", std::move(list)}};
}

Json create_profile(HostVault& v, const Json& req, const AutofillPlaces&) {
  const std::string id = text_key(req, "id");
  const std::string name = text_key(req, "name");
  if (id.empty()) return error_reply("id is required");
  if (auto r = v.store.upsert_profile({id, name}); !r) return store_error_reply(r.error());
  return ok_reply();
}

Json get_vault(HostVault& v, const Json& req, const AutofillPlaces&) {
  const std::string profile_id = text_key(req, "profileId");
  const auto max_len = count_key(req, "maxValueLen");
  auto values = v.store.profile_values(profile_id);
  if (!values) return store_error_reply(values.error());
  Json vault = Json::object();
  Json large = Json::array();
  for (auto& [key, value] : *values) {
    if (max_len && value.size() > *max_len) {
      large.push_back(key);
    } else {
      vault[key] = std::move(value);
    }
  }
  Json reply{{"ok", true}, {"vault", std::move(vault)}};
  if (max_len) reply["large"] = std::move(large);
  return reply;
}

Json get_vault_meta(HostVault& v, const Json& req, const AutofillPlaces&) {
  const std::string profile_id = text_key(req, "profileId");
  const auto max_len = count_key(req, "maxValueLen");
  auto points = v.store.list_data_points_timed(profile_id);
  if (!points) return store_error_reply(points.error());
  Json meta = Json::object();
  for (auto& p : *points) {
    if (max_len && p.value.size() > *max_len) continue;
    meta[p.key] = Json{{"value", std::move(p.value)}, {"updated_at", p.updated_at}};
  }
  return Json{{"ok", true}, {"meta", std::move(meta)}};
}

// The value under `key` of the profile; one value of the profile that does not open fails it, as for getVault.
std::expected<std::string, Json> field_value(HostVault& v, const Json& req) {
  const std::string profile_id = text_key(req, "profileId");
  const std::string key = text_key(req, "key");
  auto value = v.store.profile_value(profile_id, key);
  if (!value) return std::unexpected(store_error_reply(value.error()));
  if (!*value) return std::unexpected(error_reply("no such field"));
  return std::move(**value);
}

Json get_field(HostVault& v, const Json& req, const AutofillPlaces&) {
  auto value = field_value(v, req);
  if (!value) return std::move(value.error());
  return Json{{"ok", true}, {"value", std::move(*value)}};
}

Json get_field_chunk(HostVault& v, const Json& req, const AutofillPlaces&) {
  const std::uint64_t offset = count_key(req, "offset").value_or(0);
  const std::uint64_t len = count_key(req, "len").value_or(kDefaultChunkLen);
  auto value = field_value(v, req);
  if (!value) return std::move(value.error());
  const std::uint64_t total = value->size();
  const std::uint64_t start = std::min(offset, total);
  const std::uint64_t end =
      len > std::numeric_limits<std::uint64_t>::max() - start ? std::numeric_limits<std::uint64_t>::max() : start + len;
  const std::uint64_t stop = std::min(end, total);
  // A character cut by either end of the range becomes U+FFFD.
  std::string chunk = utf8_lossy(std::string_view(*value).substr(start, stop - start));
  return Json{{"ok", true}, {"total", total}, {"offset", start}, {"chunk", std::move(chunk)}, {"done", end >= total}};
}

Json upsert_data(HostVault& v, const Json& req, const AutofillPlaces&) {
  const std::string profile_id = text_key(req, "profileId");
  const std::string key = text_key(req, "key");
  std::string value = text_key(req, "value");
  const std::int64_t updated_at = time_key(req, "updatedAt");
  if (profile_id.empty() || key.empty()) return error_reply("profileId and key are required");
  if (auto refused = refuse_sealing(v)) return error_reply(*refused);
  if (auto r = v.store.upsert_data_point_at(profile_id, {key, std::move(value)}, updated_at); !r) {
    return store_error_reply(r.error());
  }
  return ok_reply();
}

Json delete_data(HostVault& v, const Json& req, const AutofillPlaces&) {
  const std::string profile_id = text_key(req, "profileId");
  const std::string key = text_key(req, "key");
  if (profile_id.empty() || key.empty()) return error_reply("profileId and key are required");
  if (auto r = v.store.delete_data_point(profile_id, key); !r) return store_error_reply(r.error());
  return ok_reply();
}

Json browser_autofill(HostVault&, const Json& req, const AutofillPlaces& places) {
  const std::uint64_t limit = std::min(count_key(req, "limit").value_or(kDefaultAutofillLimit), kMaxAutofillLimit);
  BrowserAutofill found = read_browser_autofill(limit, places);
  Json entries = Json::array();
  for (auto& e : found.entries) {
    entries.push_back(
        Json{{"browser", std::move(e.browser)}, {"count", e.count}, {"name", std::move(e.name)}, {"value", std::move(e.value)}});
  }
  return Json{{"ok", true}, {"entries", std::move(entries)}, {"browsers", std::move(found.browsers)}};
}

struct Route {
  std::string_view type;
  Handler handler;
};

constexpr Route kRoutes[] = {
    {"ping", ping},
    {"listProfiles", list_profiles},
    {"createProfile", create_profile},
    {"getVault", get_vault},
    {"getVaultMeta", get_vault_meta},
    {"getField", get_field},
    {"getFieldChunk", get_field_chunk},
    {"upsertData", upsert_data},
    {"deleteData", delete_data},
    {"readBrowserAutofill", browser_autofill},
};

}  // namespace

Json dispatch_message(HostVault& vault, const Json& request, const AutofillPlaces& places) {
  const std::string type = text_key(request, "type");
  for (const auto& route : kRoutes) {
    if (route.type == type) return route.handler(vault, request, places);
  }
  return error_reply("unknown message");
}

}  // namespace vtn::host

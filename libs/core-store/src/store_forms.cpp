// The saved forms' rows: instances, their numbered versions, documents, history and signatures.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core-result/pass_on.h"
#include "core-store/store.h"
#include "core-store/values_json.h"
#include "sql_ops.h"

namespace vtn {

// Creating an instance is idempotent by id. ON CONFLICT(id) DO NOTHING leaves the first row whole,
// even when the second call names another profile or entry, so an id cannot move between profiles
// this way. The result is the number of rows written: 1 for a new id, 0 when the id was already
// there.
std::expected<std::int64_t, StoreError> Store::create_instance(std::string_view instance_id,
                                                               std::string_view profile_id, std::string_view entry_id,
                                                               std::int64_t created_at) {
  return sql::execute(*statements_,
                      "INSERT INTO form_instances(id, profile_id, entry_id, created_at) VALUES(?1, ?2, ?3, ?4) "
                      "ON CONFLICT(id) DO NOTHING",
                      {instance_id, profile_id, entry_id, created_at});
}

// Newest created_at first, with no second sort key. Rows of the same second therefore come out in
// scan order, which list_instance_summaries has to reproduce.
std::expected<std::vector<InstanceRow>, StoreError> Store::list_instances(std::string_view profile_id) {
  return sql::list_rows<InstanceRow, std::string, std::string, std::string>(
      *statements_,
      "SELECT id, profile_id, entry_id FROM form_instances WHERE profile_id = ?1 ORDER BY created_at DESC",
      {profile_id}, [](std::string id, std::string pid, std::string eid) {
        return InstanceRow{std::move(id), std::move(pid), std::move(eid)};
      });
}

// Returns the new version's number, not a row count. The number is read and then inserted in two
// statements; if another writer takes it in between, the plain INSERT fails on the primary key
// instead of overwriting that writer's version.
std::expected<std::int64_t, StoreError> Store::save_version(std::string_view instance_id,
                                                            const std::map<std::string, std::string>& values,
                                                            std::int64_t created_at) {
  // MAX over no rows is NULL, which COALESCE turns into 0, so an instance's first version is 0 + 1
  // = 1. With versions 1 and 2 saved, the next is 3. created_at plays no part in the numbering.
  auto next = sql::query_one<std::int64_t>(
      *statements_, "SELECT COALESCE(MAX(version_no), 0) + 1 FROM form_versions WHERE instance_id = ?1", {instance_id});
  if (!next) return next;
  std::string json = values_json(values);
  // The statement is given a view of these bytes, so the vector has to outlive the execute call
  // below.
  Bytes sealed = sealer_.seal(as_bytes(json));
  VTN_TRY(sql::execute(
      *statements_, "INSERT INTO form_versions(instance_id, version_no, values_enc, created_at) VALUES(?1, ?2, ?3, ?4)",
      {instance_id, *next, ByteView(sealed), created_at}));
  return next;
}

// Oldest first, so the last element is the latest version. The sealed values are not read here, so
// a version that cannot be opened is still listed.
std::expected<std::vector<FormVersion>, StoreError> Store::list_versions(std::string_view instance_id) {
  return sql::list_rows<FormVersion, std::int64_t, std::int64_t>(
      *statements_, "SELECT version_no, created_at FROM form_versions WHERE instance_id = ?1 ORDER BY version_no",
      {instance_id}, [](std::int64_t no, std::int64_t at) { return FormVersion{no, at}; });
}

// Three kinds of failure can be told apart: Db when the row is missing or the query fails, Crypto
// when the sealed bytes do not open, and Utf8 when the plaintext is not a JSON object of strings.
std::expected<std::map<std::string, std::string>, StoreError> Store::load_version_values(std::string_view instance_id,
                                                                                         std::int64_t version_no) {
  auto sealed = sql::query_one<Bytes>(*statements_,
                                      "SELECT values_enc FROM form_versions WHERE instance_id = ?1 AND version_no = ?2",
                                      {instance_id, version_no});
  if (!sealed) return pass_on(sealed);
  return open_values(*sealed);
}

// Shared by load_version_values and list_instance_summaries, so both report a damaged version with
// the same error. Unsealing comes first; the parser sees bytes only once that has succeeded.
std::expected<std::map<std::string, std::string>, StoreError> Store::open_values(ByteView sealed) const {
  auto plain = sealer_.open(sealed);
  if (!plain) return std::unexpected(StoreError::crypto(plain.error()));
  return parse_values_json(*plain);
}

// One document per instance and version: saving again replaces the sealed bytes in the same row.
// The result is 1 for an insert and for a replacement alike.
std::expected<std::int64_t, StoreError> Store::save_blob(std::string_view instance_id, std::int64_t version_no,
                                                         ByteView document) {
  Bytes sealed = sealer_.seal(document);
  return sql::execute(*statements_,
                      "INSERT INTO form_blobs(instance_id, version_no, blob_enc) VALUES(?1, ?2, ?3) "
                      "ON CONFLICT(instance_id, version_no) DO UPDATE SET blob_enc = excluded.blob_enc",
                      {instance_id, version_no, ByteView(sealed)});
}

// A version without a document is a no-row Db error, not an empty result. An empty document is
// different: it was sealed and stored, and it loads back as empty bytes.
std::expected<Bytes, StoreError> Store::load_blob(std::string_view instance_id, std::int64_t version_no) {
  auto sealed =
      sql::query_one<Bytes>(*statements_, "SELECT blob_enc FROM form_blobs WHERE instance_id = ?1 AND version_no = ?2",
                            {instance_id, version_no});
  if (!sealed) return pass_on(sealed);
  auto plain = sealer_.open(*sealed);
  if (!plain) return std::unexpected(StoreError::crypto(plain.error()));
  return std::move(*plain);
}

// No conflict clause: the same kind at the same time is appended again and counted again.
std::expected<std::int64_t, StoreError> Store::add_event(std::string_view instance_id, std::string_view kind,
                                                         std::int64_t at) {
  return sql::execute(*statements_, "INSERT INTO history_events(instance_id, kind, at) VALUES(?1, ?2, ?3)",
                      {instance_id, kind, at});
}

// COUNT(*) yields one row even when nothing matches, so an unknown instance or kind gives 0 and
// not the no-row error.
std::expected<std::int64_t, StoreError> Store::count_events(std::string_view instance_id, std::string_view kind) {
  return sql::query_one<std::int64_t>(
      *statements_, "SELECT COUNT(*) FROM history_events WHERE instance_id = ?1 AND kind = ?2", {instance_id, kind});
}

// One signature per instance, version and signer. Signing again replaces the signature and its
// time; alg is left out of the update, so the value from the first save stays.
std::expected<std::int64_t, StoreError> Store::save_signature(std::string_view instance_id,
                                                              const SignatureRecord& sig) {
  return sql::execute(
      *statements_,
      "INSERT INTO signatures(instance_id, version_no, signer_public, signature, alg, created_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
      "ON CONFLICT(instance_id, version_no, signer_public) DO UPDATE SET signature = excluded.signature, "
      "created_at = excluded.created_at",
      {instance_id, sig.version_no, std::string_view(sig.signer_public), std::string_view(sig.signature),
       std::string_view(sig.alg), sig.created_at});
}

// Highest version first. Signatures of one version by several signers have no order among
// themselves that a caller could rely on.
std::expected<std::vector<SignatureRecord>, StoreError> Store::list_signatures(std::string_view instance_id) {
  return sql::list_rows<SignatureRecord, std::int64_t, std::string, std::string, std::string, std::int64_t>(
      *statements_,
      "SELECT version_no, signer_public, signature, alg, created_at FROM signatures "
      "WHERE instance_id = ?1 ORDER BY version_no DESC",
      {instance_id}, [](std::int64_t no, std::string signer, std::string signature, std::string alg, std::int64_t at) {
        return SignatureRecord{no, std::move(signer), std::move(signature), std::move(alg), at};
      });
}

// CROSS JOIN keeps form_instances the outer loop, scanned as list_instances scans it, so instances created at
// the same second come out in the order list_instances gives them.
std::expected<std::vector<InstanceSummary>, StoreError> Store::list_instance_summaries(std::string_view profile_id,
                                                                                       std::string_view event_kind) {
  // The join keeps the row with the highest version_no of each instance, so an instance without
  // versions drops out of the list. The event kind limits just the count: an instance with no such
  // event still appears, with 0. The EXISTS asks for a signature on any version, so signing
  // version 1 marks the instance as signed even when version 2 is the latest.
  return sql::list_rows<InstanceSummary, std::string, std::string, std::int64_t, std::int64_t, ByteView, std::int64_t,
                        std::int64_t>(
      *statements_,
      "SELECT i.id, i.entry_id, v.version_no, v.created_at, v.values_enc, "
      "(SELECT COUNT(*) FROM history_events e WHERE e.instance_id = i.id AND e.kind = ?2), "
      "EXISTS(SELECT 1 FROM signatures s WHERE s.instance_id = i.id) "
      "FROM form_instances i CROSS JOIN form_versions v ON v.instance_id = i.id "
      "AND v.version_no = (SELECT MAX(version_no) FROM form_versions WHERE instance_id = i.id) "
      "WHERE i.profile_id = ?1 ORDER BY i.created_at DESC",
      {profile_id, event_kind},
      [this](std::string id, std::string entry_id, std::int64_t version_no, std::int64_t created_at, ByteView sealed,
             std::int64_t events, std::int64_t is_signed) -> std::expected<InstanceSummary, StoreError> {
        // The blob arrives as a view, so it is opened while its row is being handled and the
        // summary keeps the parsed values instead.
        auto values = open_values(sealed);
        // An error returned from here fails the whole listing; no partial list is given back.
        if (!values) return pass_on(values);
        return InstanceSummary{std::move(id),       std::move(entry_id), FormVersion{version_no, created_at},
                               std::move(*values), events,              is_signed != 0};
      });
}

}  // namespace vtn

/*
 * Turns op results into stamped field changes and carries such changes to and from JSON.
 * `syncChangesOf` compares the before and after of each entry in a result, drops what a merge
 * already brought in, and stamps the rest together. `fromJson` is the gate for incoming data: it
 * throws on the first fault, and code that applies changes relies on the value types it has
 * checked.
 */
#include "sync/changes.h"

#include <map>
#include <stdexcept>

namespace sarn::sync {

Json FieldChange::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["key"] = key;
  // `v` is left out for an unset field, so unsetting stays distinct from setting the field to JSON
  // null; `fromJson` keeps the same distinction.
  if (value) j["v"] = *value;
  j["at"] = at.text();
  return j;
}

FieldChange FieldChange::fromJson(const Json& j) {
  if (!j.is_object()) throw std::invalid_argument("a change must be an object");
  auto id = j.find("id");
  auto key = j.find("key");
  auto at = j.find("at");
  if (id == j.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
    throw std::invalid_argument("a change needs a record id");
  if (key == j.end() || !key->is_string() || key->get_ref<const std::string&>().empty())
    throw std::invalid_argument("a change needs a field key");
  if (at == j.end() || !at->is_string()) throw std::invalid_argument("a change needs a stamp");
  auto stamp = Stamp::parse(at->get_ref<const std::string&>());
  if (!stamp) throw std::invalid_argument("bad stamp " + at->get<std::string>());
  FieldChange c{id->get<std::string>(), key->get<std::string>(), std::nullopt, *stamp};
  // Merging writes each key straight into the record, so a change to `id` would alter the record's
  // identity.
  if (c.key == "id") throw std::invalid_argument("the id is not a field");
  auto v = j.find("v");
  if (v != j.end()) c.value = *v;
  if (c.key == kPresence && !(c.value && c.value->is_boolean()))
    throw std::invalid_argument("a presence change holds true or false");
  // A body change may lack a value, which removes the body, but an explicit null is refused.
  if (c.key == kBody && c.value && !c.value->is_string()) throw std::invalid_argument("a body is text");
  return c;
}

Json toJson(const std::vector<FieldChange>& changes) {
  Json list = Json::array();
  for (const auto& c : changes) list.push_back(c.toJson());
  return list;
}

std::vector<FieldChange> changesFromJson(const Json& list) {
  if (!list.is_array()) throw std::invalid_argument("changes must be a list");
  std::vector<FieldChange> out;
  out.reserve(list.size());
  for (const auto& j : list) out.push_back(FieldChange::fromJson(j));
  return out;
}

namespace {

// Null stands for a record that does not exist, so a removal yields its presence alone and a
// creation its presence plus every field. Otherwise top-level values are compared whole: from {a:
// 1, b: 2} to {a: 1, c: 3} gives c = 3 and b unset, and a change deep inside a value sends that
// entire value.
void recordDiff(const std::string& id, const Json& before, const Json& after, const Stamp& at,
                std::vector<FieldChange>& out) {
  if (after.is_null()) {
    if (!before.is_null()) out.push_back({id, kPresence, Json(false), at});
    return;
  }
  if (before.is_null()) {
    out.push_back({id, kPresence, Json(true), at});
    for (auto it = after.begin(); it != after.end(); ++it)
      if (it.key() != "id") out.push_back({id, it.key(), *it, at});
    return;
  }
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (it.key() == "id") continue;
    auto old = before.find(it.key());
    if (old == before.end() || *old != *it) out.push_back({id, it.key(), *it, at});
  }
  for (auto it = before.begin(); it != before.end(); ++it)
    if (!after.contains(it.key())) out.push_back({id, it.key(), std::nullopt, at});
}

}  // namespace

std::vector<FieldChange> syncChangesOf(const Json& result, Clock& clock, std::int64_t now,
                                       const std::vector<FieldChange>& applied) {
  const Json* list = nullptr;
  if (result.is_object()) {
    auto it = result.find("changes");
    if (it != result.end() && it->is_array()) list = &*it;
  }
  if (!list || list->empty()) return {};
  std::map<std::pair<std::string, std::string>, const FieldChange*> carried;
  for (const auto& c : applied) carried[{c.id, c.key}] = &c;

  // Stamps are filled in after filtering, because whether the clock should tick is not known until
  // then.
  Stamp placeholder;
  std::vector<FieldChange> out;
  for (const auto& ch : *list) {
    const std::string id = ch.value("id", "");
    const std::string kind = ch.value("kind", "");
    const Json before = ch.contains("before") ? ch["before"] : Json();
    const Json after = ch.contains("after") ? ch["after"] : Json();
    if (kind == "body") {
      if (after.is_null()) out.push_back({id, kBody, std::nullopt, placeholder});
      else out.push_back({id, kBody, after, placeholder});
    } else {
      recordDiff(id, before, after, placeholder, out);
    }
  }
  std::vector<FieldChange> own;
  for (auto& c : out) {
    auto it = carried.find({c.id, c.key});
    // Unset values compare equal too. If a merge set a title to "A" and a repair made it "B", the
    // values differ and the change is kept for a new stamp.
    if (it != carried.end() && it->second->value == c.value) continue;
    own.push_back(std::move(c));
  }
  if (own.empty()) return own;
  const Stamp at = clock.tick(now);
  for (auto& c : own) c.at = at;
  return own;
}

}  // namespace sarn::sync

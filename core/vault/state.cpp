#include "vault/state.h"

#include <cmath>
#include <stdexcept>

#include "records/content_hash.h"

namespace sarn {

Change Change::rec(std::string id, Json before, Json after) {
  return Change{Kind::Rec, std::move(id), std::move(before), std::move(after)};
}

Change Change::body(std::string id, Json before, Json after) {
  return Change{Kind::Body, std::move(id), std::move(before), std::move(after)};
}

Json Change::toJson() const {
  Json j = Json::object();
  j["kind"] = kind == Kind::Rec ? "rec" : "body";
  j["id"] = id;
  j["before"] = before;
  j["after"] = after;
  return j;
}

Change Change::fromJson(const Json& j) {
  if (!j.is_object() || !j.contains("kind") || !j.contains("id") || !j["id"].is_string())
    throw std::invalid_argument("a change needs kind and id");
  const std::string kind = j["kind"].is_string() ? j["kind"].get<std::string>() : "";
  if (kind != "rec" && kind != "body") throw std::invalid_argument("a change's kind is rec or body");
  Json before = j.contains("before") ? j["before"] : Json();
  Json after = j.contains("after") ? j["after"] : Json();
  if (kind == "rec" && !(after.is_null() || after.is_object()))
    throw std::invalid_argument("a record change's after is a record or null");
  if (kind == "body" && !(after.is_null() || after.is_string()))
    throw std::invalid_argument("a body change's after is a text or null");
  return Change{kind == "rec" ? Kind::Rec : Kind::Body, j["id"].get<std::string>(),
                std::move(before), std::move(after)};
}

VaultState::VaultState(std::shared_ptr<const RecordMap> recs, std::shared_ptr<const BodyMap> bodies,
                       std::shared_ptr<const EtagMap> etags, std::int64_t rev)
    : recs_(std::move(recs)), bodies_(std::move(bodies)), etags_(std::move(etags)), rev_(rev) {}

const Json* VaultState::record(std::string_view id) const {
  auto it = recs_->find(std::string(id));
  return it == recs_->end() ? nullptr : it->second.get();
}

const std::string* VaultState::body(std::string_view id) const {
  auto it = bodies_->find(std::string(id));
  return it == bodies_->end() ? nullptr : it->second.get();
}

StatePtr makeState(const std::vector<Json>& records,
                   const std::vector<std::pair<std::string, std::string>>& bodies,
                   std::int64_t rev, const EtagMap* etags) {
  auto recs = std::make_shared<RecordMap>();
  recs->reserve(records.size());
  for (const auto& r : records) {
    std::string id = r.at("id").get<std::string>();
    (*recs)[id] = std::make_shared<const Json>(r);
  }
  auto bodyMap = std::make_shared<BodyMap>();
  auto etagMap = std::make_shared<EtagMap>();
  for (const auto& [id, text] : bodies) {
    (*bodyMap)[id] = std::make_shared<const std::string>(text);
    const std::string* given = nullptr;
    if (etags) {
      auto it = etags->find(id);
      if (it != etags->end()) given = &it->second;
    }
    (*etagMap)[id] = given ? *given : contentHash(text);
  }
  return std::make_shared<const VaultState>(std::move(recs), std::move(bodyMap), std::move(etagMap), rev);
}

StatePtr stateFromDocument(const Json& document) {
  // As makeState, with one copy of each record and body straight from the document.
  const Json& list = document.at("recs");
  auto recs = std::make_shared<RecordMap>();
  recs->reserve(list.size());
  for (const auto& r : list) (*recs)[r.at("id").get<std::string>()] = std::make_shared<const Json>(r);
  auto bodies = std::make_shared<BodyMap>();
  auto etags = std::make_shared<EtagMap>();
  for (const auto& pair : document.at("bodies")) {
    const std::string& id = pair.at(0).get_ref<const std::string&>();
    const std::string& text = pair.at(1).get_ref<const std::string&>();
    (*bodies)[id] = std::make_shared<const std::string>(text);
    (*etags)[id] = contentHash(text);
  }
  return std::make_shared<const VaultState>(std::move(recs), std::move(bodies), std::move(etags),
                                            revisionOf(document.at("meta")));
}

std::int64_t revisionOf(const Json& meta) {
  // A revision that is not a whole number within range starts the count afresh.
  if (meta.is_object() && meta.contains("rev") && meta["rev"].is_number()) {
    const double value = meta["rev"].get<double>();
    if (value == std::floor(value) && std::abs(value) < 9007199254740992.0) return static_cast<std::int64_t>(value);
  }
  return 0;
}

StatePtr applyChanges(const StatePtr& state, const std::vector<Change>& changes,
                      std::optional<std::int64_t> rev) {
  if (changes.empty() && !rev) return state;
  std::shared_ptr<RecordMap> recs;
  std::shared_ptr<BodyMap> bodies;
  std::shared_ptr<EtagMap> etags;
  for (const auto& c : changes) {
    if (c.kind == Change::Kind::Rec) {
      if (!recs) recs = std::make_shared<RecordMap>(state->recs());
      if (c.after.is_null()) {
        recs->erase(c.id);
      } else {
        auto it = recs->find(c.id);
        auto value = std::make_shared<const Json>(c.after);
        if (it == recs->end()) recs->emplace(c.id, std::move(value));
        else it.value() = std::move(value);
      }
    } else {
      if (!bodies) {
        bodies = std::make_shared<BodyMap>(state->bodies());
        etags = std::make_shared<EtagMap>(state->etags());
      }
      if (c.after.is_null()) {
        bodies->erase(c.id);
        etags->erase(c.id);
      } else {
        const std::string& text = c.after.get_ref<const std::string&>();
        (*bodies)[c.id] = std::make_shared<const std::string>(text);
        (*etags)[c.id] = contentHash(text);
      }
    }
  }
  return std::make_shared<const VaultState>(
      recs ? std::shared_ptr<const RecordMap>(recs) : state->recsPtr(),
      bodies ? std::shared_ptr<const BodyMap>(bodies) : state->bodiesPtr(),
      etags ? std::shared_ptr<const EtagMap>(etags) : state->etagsPtr(),
      rev ? *rev : state->rev() + 1);
}

const std::vector<RecordPtr>& recordsOfType(const VaultState& state, const std::string& type) {
  using ByType = std::unordered_map<std::string, std::vector<RecordPtr>>;
  const ByType& byType = state.memo<ByType>("recordsOfType", [&state] {
    ByType out;
    for (const auto& [id, rec] : state.recs()) {
      auto t = rec->find("type");
      if (t != rec->end() && t->is_string()) out[t->get<std::string>()].push_back(rec);
    }
    return out;
  });
  static const std::vector<RecordPtr> none;
  auto it = byType.find(type);
  return it == byType.end() ? none : it->second;
}

const Json& settingsOf(const VaultState& state) {
  const Json* s = state.record("settings:main");
  if (!s) throw std::runtime_error("settings record missing");
  return *s;
}

Json recordsToJson(const VaultState& state) {
  Json out = Json::array();
  for (const auto& [id, rec] : state.recs()) out.push_back(*rec);
  return out;
}

Json bodiesToJson(const VaultState& state) {
  Json out = Json::array();
  for (const auto& [id, text] : state.bodies()) out.push_back(Json::array({id, *text}));
  return out;
}

}  // namespace sarn

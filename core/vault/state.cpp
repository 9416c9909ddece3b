/*
 * Builds immutable vault states from lists, documents or shared records, and turns one state into
 * the next by applying changes. applyChanges copies the maps a change touches, shares the rest,
 * and calls derivedFrom so that the new state knows its predecessor and the changes between. When
 * memo later misses a value, carried looks for it in the predecessor, then in the first state of
 * the line, and lets the registered carrier bring it up to date. recordsOfType is built on this,
 * with carryByType as its carrier.
 */
#include "vault/state.h"

#include <algorithm>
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

// A missing before or after reads as null, so a creation or deletion may leave that side out. Only
// after is checked against the kind; it is also the only one of the two that applyChanges reads.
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

namespace {

// A function-local static is built on first use, so carryMemo can be called from static
// initialisers whatever order they run in. The map has no lock: register before states are read
// from several threads.
std::unordered_map<std::string, MemoCarrier>& carriers() {
  static std::unordered_map<std::string, MemoCarrier> all;
  return all;
}

// Changes beyond this many are a bulk edit: the memos are computed afresh.
constexpr std::size_t kMaxCarriedChanges = 64;

}  // namespace

void VaultState::carryMemo(const std::string& key, MemoCarrier carrier) { carriers()[key] = std::move(carrier); }

// Example: A holds memos, B is made from A, and C from B before anything reads B. C then records
// before = B, but takes first = A and the changes of both steps from B's line, so a memo of A can
// still serve C. Had B been read, or had the two steps together exceeded 64 changes, C's line
// would start at B.
void VaultState::derivedFrom(const StatePtr& before, const std::vector<Change>& changes) const {
  if (!before || changes.size() > kMaxCarriedChanges) return;
  std::optional<Origin> line;
  bool beforeHasMemos = false;
  {
    // This lock is released before the new state's own is taken below. memo holds the newer
    // state's lock while carried takes an older one's, so holding both here in the opposite order
    // could deadlock.
    std::lock_guard<std::recursive_mutex> lock(before->memoMutex_);
    line = std::move(before->origin_);
    // Moving out of an optional leaves it engaged, here with null state pointers that carried
    // would dereference; the reset empties it.
    before->origin_.reset();
    beforeHasMemos = !before->memo_.empty();
  }
  Origin origin{before, changes, before, changes};
  // A state that views have read (it holds memos) starts a new line: the
  // states of an op in between have none, and the line's first state is
  // then the one the op began with.
  if (line && !beforeHasMemos && line->changesSince.size() + changes.size() <= kMaxCarriedChanges) {
    origin.first = std::move(line->first);
    origin.changesSince = std::move(line->changesSince);
    origin.changesSince.insert(origin.changesSince.end(), changes.begin(), changes.end());
  }
  std::lock_guard<std::recursive_mutex> lock(memoMutex_);
  origin_ = std::move(origin);
}

std::shared_ptr<std::any> VaultState::carried(const std::string& key) const {
  if (!origin_) return nullptr;
  auto carrier = carriers().find(key);
  if (carrier == carriers().end()) return nullptr;
  auto memoOf = [&key](const VaultState& state) -> std::shared_ptr<std::any> {
    std::lock_guard<std::recursive_mutex> lock(state.memoMutex_);
    auto it = state.memo_.find(key);
    return it == state.memo_.end() ? nullptr : it->second;
  };
  // The nearer state wins, with its shorter list of changes. If its carrier gives up, that null
  // goes back to memo and the first state is not tried.
  if (auto old = memoOf(*origin_->before)) return carrier->second(*origin_->before, *old, *this, origin_->changes);
  if (origin_->first != origin_->before)
    if (auto old = memoOf(*origin_->first))
      return carrier->second(*origin_->first, *old, *this, origin_->changesSince);
  return nullptr;
}

const Json* VaultState::record(std::string_view id) const {
  auto it = recs_->find(std::string(id));
  return it == recs_->end() ? nullptr : it->second.get();
}

const std::string* VaultState::body(std::string_view id) const {
  auto it = bodies_->find(std::string(id));
  return it == bodies_->end() ? nullptr : it->second.get();
}

// With a repeated identifier the last record or body wins but keeps the first one's place, because
// assigning through operator[] does not move an existing key.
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
    // A hash handed in is taken as it is, without comparing it to the text; a body that etags does
    // not list is hashed here.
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

// States made from this one by applyChanges share these pointers, so they depend on the document
// too. Growing or reordering its arrays can invalidate them just as destroying it does.
StatePtr stateOverDocument(const Json& document) {
  // Pointers that own nothing: the caller keeps the document alive.
  const std::shared_ptr<const void> none;
  const Json& list = document.at("recs");
  auto recs = std::make_shared<RecordMap>();
  recs->reserve(list.size());
  for (const auto& r : list) (*recs)[r.at("id").get<std::string>()] = RecordPtr(none, &r);
  auto bodies = std::make_shared<BodyMap>();
  auto etags = std::make_shared<EtagMap>();
  for (const auto& pair : document.at("bodies")) {
    const std::string& id = pair.at(0).get_ref<const std::string&>();
    const std::string& text = pair.at(1).get_ref<const std::string&>();
    (*bodies)[id] = TextPtr(none, &text);
    (*etags)[id] = contentHash(text);
  }
  return std::make_shared<const VaultState>(std::move(recs), std::move(bodies), std::move(etags),
                                            revisionOf(document.at("meta")));
}

StatePtr stateOverRecords(const std::vector<RecordPtr>& records, const Json& document) {
  auto recs = std::make_shared<RecordMap>();
  recs->reserve(records.size());
  // emplace keeps the first record of a repeated identifier, where the other builders keep the
  // last, hence the need for distinct ones.
  for (const auto& r : records) recs->emplace(r->at("id").get<std::string>(), r);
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
    // 3.0 gives 3, while 3.5 and 2^53 give 0; a negative whole number is kept. The magnitude test
    // also rejects infinity, which equals its own floor, and keeps the cast in range.
    if (value == std::floor(value) && std::abs(value) < 9007199254740992.0) return static_cast<std::int64_t>(value);
  }
  return 0;
}

// A map is copied at the first change that touches it, and records and texts stay shared through
// their pointers. The before side of a change is not compared with the state. If a change throws,
// the half-built copies are dropped and the old state is untouched.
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
        // erase keeps the order of the rest and does nothing for an unknown identifier. A record
        // deleted and then created again ends up last.
        recs->erase(c.id);
      } else {
        auto it = recs->find(c.id);
        auto value = std::make_shared<const Json>(c.after);
        // A replaced record keeps its place in vault order and a new one goes to the end;
        // carryByType relies on both.
        if (it == recs->end()) recs->emplace(c.id, std::move(value));
        else it.value() = std::move(value);
      }
    } else {
      // Bodies and hashes are copied as a pair, so that the edits below keep both maps on the same
      // identifiers.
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
  auto next = std::make_shared<const VaultState>(
      recs ? std::shared_ptr<const RecordMap>(recs) : state->recsPtr(),
      bodies ? std::shared_ptr<const BodyMap>(bodies) : state->bodiesPtr(),
      etags ? std::shared_ptr<const EtagMap>(etags) : state->etagsPtr(),
      rev ? *rev : state->rev() + 1);
  next->derivedFrom(state, changes);
  return next;
}

namespace {

using ByType = std::unordered_map<std::string, std::vector<RecordPtr>>;

std::string typeOf(const Json& rec) {
  auto t = rec.find("type");
  return t != rec.end() && t->is_string() ? t->get<std::string>() : std::string();
}

// Records keep their place in vault order when replaced, leave it when
// deleted and are appended when created; each type's list follows suit. A
// record that changes its type would need a place in the middle of another
// list: that is computed afresh.
std::shared_ptr<std::any> carryByType(const VaultState& before, const std::any& memo, const VaultState& after,
                                      const std::vector<Change>& changes) {
  ByType out = std::any_cast<const ByType&>(memo);
  std::unordered_map<std::string, RecordPtr> current;  // record changes so far, by identifier
  auto recordNow = [&](const std::string& id) -> RecordPtr {
    if (auto it = current.find(id); it != current.end()) return it->second;
    auto it = before.recs().find(id);
    return it == before.recs().end() ? nullptr : it->second;
  };
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec) continue;
    RecordPtr was = recordNow(c.id);
    auto it = after.recs().find(c.id);
    // The record as it is in the new state, if the change left it there.
    RecordPtr now = c.after.is_null() || it == after.recs().end() ? nullptr : it->second;
    if (&c != &changes.back()) {
      // A later change may change it again: only the last one is in the new state.
      bool later = false;
      for (auto k = &c + 1; k <= &changes.back(); ++k) later = later || (k->kind == Change::Kind::Rec && k->id == c.id);
      if (later && !c.after.is_null()) {
        // Stands in for the intermediate record: found again by identifier below.
        now = std::make_shared<const Json>(c.after);
      }
    }
    const std::string oldType = was ? typeOf(*was) : std::string();
    const std::string newType = now ? typeOf(*now) : std::string();
    if (was && now && oldType != newType) return nullptr;
    if (was) {
      auto& list = out[oldType];
      // Compares addresses, not contents, which works because the lists and the record map share
      // their pointers. A miss means the memo cannot be followed, and the index is computed
      // afresh.
      auto at = std::find(list.begin(), list.end(), was);
      if (at == list.end()) return nullptr;
      if (now) *at = now;
      else list.erase(at);
      // An index built from scratch has no entry for a type without records, so an emptied list
      // goes too. The reference list dangles after this.
      if (list.empty()) out.erase(oldType);
    } else if (now) {
      out[newType].push_back(now);
    }
    current[c.id] = now;
  }
  return std::make_shared<std::any>(std::move(out));
}

// The comma expression runs the registration during static initialisation. The key must be the one
// recordsOfType passes to memo, and both must store a ByType.
const bool byTypeCarried = (VaultState::carryMemo("recordsOfType", carryByType), true);

}  // namespace

// The returned list belongs to the state's memo, so the caller must keep the state alive while
// using it. An unknown type gives one shared empty list.
const std::vector<RecordPtr>& recordsOfType(const VaultState& state, const std::string& type) {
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

// Writes each body as [id, text], the pair that stateFromDocument reads by position. Hashes are
// not written; loading computes them again.
Json bodiesToJson(const VaultState& state) {
  Json out = Json::array();
  for (const auto& [id, text] : state.bodies()) out.push_back(Json::array({id, *text}));
  return out;
}

}  // namespace sarn

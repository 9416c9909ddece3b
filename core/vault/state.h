#pragma once
// The in-memory vault: records, bodies and their content hashes, and the
// revision. A state is an immutable value; applying changes yields a new
// state that shares every untouched map (and every record and body) with the
// old one. Maps keep records in the order they were inserted ("vault order").
//
// Derived indexes are memoised per state object through `memo`: a new state
// starts with an empty memo, so an index is never stale and never rebuilt
// twice for the same state.
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tsl/ordered_map.h>

#include "json/json.h"

namespace sarn {

using RecordPtr = std::shared_ptr<const Json>;
using TextPtr = std::shared_ptr<const std::string>;
using RecordMap = tsl::ordered_map<std::string, RecordPtr>;
using BodyMap = tsl::ordered_map<std::string, TextPtr>;
using EtagMap = tsl::ordered_map<std::string, std::string>;

// One net difference. For `rec`, before/after are whole records or null
// (null before: created; null after: deleted). For `body` they are texts or null.
struct Change {
  enum class Kind { Rec, Body };
  Kind kind = Kind::Rec;
  std::string id;
  Json before;  // null when absent
  Json after;   // null when absent

  static Change rec(std::string id, Json before, Json after);
  static Change body(std::string id, Json before, Json after);
  Json toJson() const;                  // {kind, id, before, after}
  static Change fromJson(const Json&);  // throws std::invalid_argument on bad shape
};

class VaultState;
using StatePtr = std::shared_ptr<const VaultState>;

// Derives the memo `key` of a state from the same memo of the state it was
// made from and the changes between them (see carryMemo); nothing when it
// cannot, and the memo is then computed afresh.
using MemoCarrier = std::function<std::shared_ptr<std::any>(const VaultState& before, const std::any& memo,
                                                            const VaultState& after,
                                                            const std::vector<Change>& changes)>;

class VaultState {
 public:
  VaultState(std::shared_ptr<const RecordMap> recs, std::shared_ptr<const BodyMap> bodies,
             std::shared_ptr<const EtagMap> etags, std::int64_t rev);

  const RecordMap& recs() const { return *recs_; }
  const BodyMap& bodies() const { return *bodies_; }
  const EtagMap& etags() const { return *etags_; }
  std::int64_t rev() const { return rev_; }

  // The record with that identifier, or nullptr.
  const Json* record(std::string_view id) const;
  // The body text of that record, or nullptr.
  const std::string* body(std::string_view id) const;

  // Shared storage, for structural-sharing checks and for applyChanges.
  const std::shared_ptr<const RecordMap>& recsPtr() const { return recs_; }
  const std::shared_ptr<const BodyMap>& bodiesPtr() const { return bodies_; }
  const std::shared_ptr<const EtagMap>& etagsPtr() const { return etags_; }

  // Memoised derived value under `key`: computed by `make` on first use, or
  // carried over from the state this one was made from (carryMemo).
  template <typename T>
  const T& memo(const std::string& key, const std::function<T()>& make) const {
    std::lock_guard<std::recursive_mutex> lock(memoMutex_);
    auto it = memo_.find(key);
    if (it == memo_.end()) {
      std::shared_ptr<std::any> value = carried(key);
      if (!value) value = std::make_shared<std::any>(make());
      it = memo_.emplace(key, std::move(value)).first;
    }
    return std::any_cast<const T&>(*it->second);
  }

  // Registers how the memo `key` follows a few changes, so that a state made
  // by applyChanges from one with that memo computes it from the old one
  // instead of from every record.
  static void carryMemo(const std::string& key, MemoCarrier carrier);

  // Remembers the state this one was made from and the changes since, for
  // carrying memos over; and, through the states between, the first state of
  // the line (an op applies its changes one state at a time, and only the
  // state before the op has its memos). A state forgets its own line when
  // the next one is made from it, so a line holds at most a few states.
  void derivedFrom(const StatePtr& before, const std::vector<Change>& changes) const;

 private:
  std::shared_ptr<const RecordMap> recs_;
  std::shared_ptr<const BodyMap> bodies_;
  std::shared_ptr<const EtagMap> etags_;
  std::int64_t rev_ = 0;
  std::shared_ptr<std::any> carried(const std::string& key) const;

  mutable std::recursive_mutex memoMutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<std::any>> memo_;
  struct Origin {
    StatePtr before;
    std::vector<Change> changes;
    StatePtr first;                    // the first state of the line
    std::vector<Change> changesSince;  // every change since the first state
  };
  mutable std::optional<Origin> origin_;
};

// Builds a state. Content hashes are computed for every body unless given.
StatePtr makeState(const std::vector<Json>& records,
                   const std::vector<std::pair<std::string, std::string>>& bodies,
                   std::int64_t rev, const EtagMap* etags = nullptr);

// Builds a state from a vault document's `recs`, `bodies` and `meta.rev`
// (the document is assumed valid).
StatePtr stateFromDocument(const Json& document);

// The same without copying: the state's records and bodies point into the
// document, which must outlive the state and everything taken from it.
StatePtr stateOverDocument(const Json& document);

// A state sharing `records` (in that order, their identifiers distinct), with
// the bodies and revision of `document` (assumed valid; its own `recs` is not read).
StatePtr stateOverRecords(const std::vector<RecordPtr>& records, const Json& document);

// The revision a document's `meta` states: `meta.rev` when it is a whole
// number within the safe integer range, otherwise 0.
std::int64_t revisionOf(const Json& meta);

// A new state with the changes applied in order. With no changes and no
// revision, returns the same state. The revision becomes `rev`, or old + 1.
StatePtr applyChanges(const StatePtr& state, const std::vector<Change>& changes,
                      std::optional<std::int64_t> rev = std::nullopt);

// Records of one type, in vault order (memoised).
const std::vector<RecordPtr>& recordsOfType(const VaultState& state, const std::string& type);

// The record settings:main; throws std::runtime_error("settings record missing").
const Json& settingsOf(const VaultState& state);

// The document's `recs` and `bodies` written back from a state, in vault order.
Json recordsToJson(const VaultState& state);
Json bodiesToJson(const VaultState& state);

}  // namespace sarn

/*
 * Holds one open vault and takes changes to it in two phases. The prepare methods drop a pending
 * submission, edit the held document in place under a CommitLog, validate it and produce its text;
 * `adopt` then makes the prepared state current, while `discard` plays the log backwards. Between
 * the two, document_ and texts_ are already ahead of state_, which is why reading the document is
 * refused then. KeyedList does the edits by identifier for both operations and raw batches, and
 * records sit outside the document's shell as shared pointers so that document and state can hold
 * the same copy.
 */
#include "session/session.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "vault/document.h"

namespace sarn::session {

// openVault finishes before `hold` touches a member, so when it throws the vault held before is
// intact and only a checked document is forgotten.
void Session::open(Json document, const std::string& kind) {
  checked_.reset();
  hold(openVault(std::move(document), kind));
}

void Session::reopen(Json document, const std::string& kind) {
  // `hold` clears the journal, so it is set aside first and put back whether the opening succeeds
  // or throws.
  auto journal = std::move(journal_);
  try {
    open(std::move(document), kind);
  } catch (...) {
    journal_ = std::move(journal);  // the vault held before stays open, with its journal
    throw;
  }
  journal_ = std::move(journal);
}

// An empty list stays under `recs`, so the key keeps its place in the shell; `join` and
// DocumentTexts::write put the records back at that spot. A document without a `recs` list goes
// into the shell whole, with no records.
HeldDocument HeldDocument::split(Json document) {
  HeldDocument held;
  if (document.is_object())
    if (auto it = document.find("recs"); it != document.end() && it->is_array()) {
      held.recs.reserve(it->size());
      for (auto& rec : *it) held.recs.push_back(std::make_shared<const Json>(std::move(rec)));
      *it = Json::array();
    }
  held.shell = std::move(document);
  return held;
}

Json HeldDocument::join() const {
  Json document = shell;
  if (document.is_object())
    if (auto it = document.find("recs"); it != document.end() && it->is_array())
      for (const auto& rec : recs) it->push_back(*rec);
  return document;
}

// Expects a document that has passed validation: resetting the texts marks each record as valid,
// and later commits rely on that mark. A pending submission is dropped without undoing it, since
// its log describes the document just replaced.
void Session::hold(Json opened) {
  document_ = HeldDocument::split(std::move(opened));
  texts_.reset(document_);
  state_ = stateOverRecords(document_.recs, document_.shell);
  journal_.clear();
  prepared_.reset();
  adopted_.reset();
  open_ = true;
}

// Throws when the document fails the check. A token comes back only while no vault is open and the
// document has the current version; otherwise the check itself is all that happens. Each call
// forgets the document checked before, so at most one token is good at a time.
std::optional<std::int64_t> Session::check(Json document, const std::string& kind) {
  checked_.reset();
  checkDocument(document, kind);
  if (open_ || !isCurrentVersion(document)) return std::nullopt;
  checked_ = Checked{++checks_, std::move(document)};
  return checked_->token;
}

// A token works once: the document is moved out and forgotten before it is held. It goes straight
// to `hold`, without a second pass through openVault.
void Session::openChecked(std::int64_t token) {
  if (!checked_ || checked_->token != token) throw OpError("invalid", "Nothing checked");
  Json document = std::move(checked_->document);
  checked_.reset();
  hold(std::move(document));
}

void Session::close() {
  checked_.reset();
  open_ = false;
  document_ = HeldDocument();
  texts_.clear();
  state_.reset();
  journal_.clear();
  prepared_.reset();
  adopted_.reset();
}

// Steps must be undone last to first, because each index refers to the list as it stood at that
// step. Removing index 1 twice from [a, b, c] takes b, then c; going back inserts c at 1, then b
// at 1, and the order is restored. Going forwards would give [a, c, b].
void CommitLog::undo(HeldDocument& held) {
  Json& document = held.shell;
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    if (it->recs) {
      auto& list = held.recs;
      switch (it->kind) {
        case Step::Replace:
          list[it->index] = std::move(it->oldRec);
          break;
        case Step::Append:
          list.pop_back();
          break;
        case Step::Remove:
          list.insert(list.begin() + static_cast<std::ptrdiff_t>(it->index), std::move(it->oldRec));
          break;
      }
      continue;
    }
    Json& list = document["bodies"];
    switch (it->kind) {
      case Step::Replace:
        list[it->index] = std::move(it->old);
        break;
      case Step::Append:
        list.erase(list.size() - 1);
        break;
      case Step::Remove:
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(it->index), std::move(it->old));
        break;
    }
  }
  steps_.clear();
  Json& activity = document["activity"];
  // Activity entries are only appended by a commit, so a count is enough to take them back from
  // the end.
  for (; activity_ > 0; --activity_) activity.erase(activity.size() - 1);
  // A null here is read as nothing noted, as when a batch fails before it reaches its meta.
  if (!meta_.is_null()) document["meta"] = std::move(meta_);
  if (prefsReplaced_) {
    // An empty `prefs_` means the document had no such key, so the key is erased rather than left
    // as null.
    if (prefs_) document["prefs"] = std::move(*prefs_);
    else document.erase("prefs");
    prefsReplaced_ = false;
  }
}

namespace {

// Entries of `recs` or `bodies` by identifier: a put replaces the entry in its
// place or appends one, a deletion removes it; every step is noted in the log.
// With `mergeRepeats` an identifier listed twice is first made one entry, as
// when the list is read into a map keyed by identifier; without it the first
// one listed is the one changed.
// The two kinds of list a document keeps: its bodies (a JSON list of
// [id, text] pairs) and its records (shared, kept apart from the document).
const Json& keyOfEntry(const Json& entry) {
  // Null stands for an entry without a usable identifier. Callers test for a string, so such
  // entries are never indexed, merged or matched.
  static const Json none;
  return entry.is_array() && !entry.empty() ? entry[0] : none;
}
const Json& keyOfEntry(const RecordPtr& rec) {
  static const Json none;
  if (!rec || !rec->is_object()) return none;
  auto it = rec->find("id");
  return it == rec->end() ? none : *it;
}
void eraseEntry(Json& list, std::size_t i) { list.erase(i); }
void eraseEntry(std::vector<RecordPtr>& list, std::size_t i) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(i)); }

// Finds entries through an index from identifier to position, built at the first lookup. Appending
// extends the index, but a removal shifts every later position, so it marks the index stale and
// the next lookup rebuilds it. While an instance is in use the list must not be changed by other
// means, or the positions go wrong.
template <typename List, typename Entry>
class KeyedList {
 public:
  KeyedList(List& list, bool recs, CommitLog& log, bool mergeRepeats)
      : list_(list), recs_(recs), mergeRepeats_(mergeRepeats), log_(log) {}

  void put(const std::string& key, Entry entry) {
    if (auto at = find(key)) {
      // The old entry moves into the log before its slot is overwritten; from then on the log
      // holds what undo needs.
      log_.replaced(recs_, *at, std::move(list_[*at]));
      list_[*at] = std::move(entry);
      return;
    }
    // The size is read before appending, so it is the position the new entry will get. `find` has
    // just built the index, so this addition is not lost.
    index_.emplace(key, list_.size());
    append(std::move(entry));
  }

  // An entry whose identifier is not text is appended as it is.
  void put(const Json& key, Entry entry) {
    if (key.is_string()) put(key.get_ref<const std::string&>(), std::move(entry));
    else append(std::move(entry));
  }

  // False when there was no such entry.
  bool remove(const std::string& key) {
    auto at = find(key);
    if (!at) return false;
    log_.removed(recs_, *at, std::move(list_[*at]));
    eraseEntry(list_, *at);
    built_ = false;
    return true;
  }

  bool remove(const Json& key) { return key.is_string() && remove(key.get_ref<const std::string&>()); }

 private:
  void append(Entry entry) {
    list_.push_back(std::move(entry));
    log_.appended(recs_);
  }

  std::optional<std::size_t> find(const std::string& key) {
    if (!built_) build();
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }

  // Indexes the list; with `mergeRepeats` an entry listed twice becomes one,
  // in the first place, with the later value.
  void build() {
    // With merging, the list a, b, a, c meets the second a at index 2: index 0 is logged as
    // replaced and takes the later value, then index 2 is logged as removed. Entries already
    // indexed stand before the erased one, so their positions stay right.
    index_.clear();
    for (std::size_t i = 0; i < list_.size(); ++i) {
      const Json& key = keyOfEntry(list_[i]);
      if (!key.is_string()) continue;
      auto [it, added] = index_.emplace(key.get<std::string>(), i);
      // Without merging, emplace has left the first position in the index, and the repeat stays in
      // the list untouched.
      if (added || !mergeRepeats_) continue;
      const std::size_t first = it->second;
      log_.replaced(recs_, first, std::move(list_[first]));
      list_[first] = list_[i];
      log_.removed(recs_, i, std::move(list_[i]));
      eraseEntry(list_, i);
      // The next entry has moved into this index, so the loop must visit it again or it would be
      // skipped.
      --i;
    }
    built_ = true;
  }

  List& list_;
  bool recs_;
  bool mergeRepeats_;
  CommitLog& log_;
  std::unordered_map<std::string, std::size_t> index_;
  bool built_ = false;
};

using RecList = KeyedList<std::vector<RecordPtr>, RecordPtr>;
using BodyList = KeyedList<Json, Json>;

}  // namespace

// Edits `held` in place and returns the log that can take the edits back. A change whose `after`
// is null is a deletion, and deleting an absent identifier does nothing. `after` may be null; it
// only serves to share records with the new state.
CommitLog applyCommit(HeldDocument& held, const std::vector<Change>& changes, const Json& activity,
                      std::int64_t rev, const VaultState* after) {
  CommitLog log;
  Json& doc = held.shell;
  RecList recs(held.recs, true, log, false);
  BodyList bodies(doc["bodies"], false, log, false);
  for (const auto& c : changes) {
    if (c.kind == Change::Kind::Rec) {
      if (c.after.is_null()) {
        recs.remove(c.id);
        continue;
      }
      // The record the new state holds, when it is the one the change left.
      RecordPtr rec;
      // The state's record is shared only when it equals this change's value. When one identifier
      // changes twice in a commit, the earlier value can differ from the state's final one and
      // gets its own copy.
      if (after)
        if (auto it = after->recs().find(c.id); it != after->recs().end() && *it->second == c.after) rec = it->second;
      recs.put(c.id, rec ? std::move(rec) : std::make_shared<const Json>(c.after));
    } else if (c.after.is_null()) {
      bodies.remove(c.id);
    } else {
      bodies.put(c.id, Json::array({c.id, c.after}));
    }
  }
  for (const auto& a : activity) doc["activity"].push_back(a);
  log.activityAppended(activity.size());
  Json& meta = doc["meta"];
  log.metaWas(meta);
  meta["rev"] = rev;
  // A missing or non-integer count reads as 0, so the first commit leaves 1.
  std::int64_t writes = meta.contains("writes") && meta["writes"].is_number_integer()
                            ? meta["writes"].get<std::int64_t>()
                            : 0;
  meta["writes"] = writes + 1;
  return log;
}

// Works on a copy, so the caller's document stays as it was; the log is dropped because nothing
// needs undoing.
Json commitDocument(const Json& document, const std::vector<Change>& changes,
                    const Json& activity, std::int64_t rev) {
  HeldDocument held = HeldDocument::split(document);
  applyCommit(held, changes, activity, rev);
  return held.join();
}

namespace {

// A list of a commit batch: absent and null read as empty.
const Json& batchList(const Json& batch, const char* key) {
  static const Json none = Json::array();
  auto it = batch.find(key);
  if (it == batch.end() || it->is_null()) return none;
  if (!it->is_array()) throw std::invalid_argument(std::string("A commit batch's ") + key + " must be a list");
  return *it;
}

// Whether a key is an array index ("0" … "4294967294" without leading zeros),
// which JavaScript objects list first, in numeric order.
bool isArrayIndex(const std::string& key) {
  // The limit of 10 digits also keeps std::stoull within range. "0" and "4294967294" pass, "07"
  // and "4294967295" do not.
  if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) return false;
  if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::stoull(key) < 4294967295ULL;
}

// Orders an object's keys as a JavaScript object lists them: array indices
// first in numeric order, then the others in insertion order.
void orderKeysLikeJavaScript(Json& object) {
  // Keys b, 10, 2, a become 2, 10, b, a. Without an index key the object is left alone.
  auto& members = object.get_ref<Json::object_t&>();
  if (std::none_of(members.begin(), members.end(), [](const auto& m) { return isArrayIndex(m.first); })) return;
  std::vector<std::pair<std::string, Json>> indices, names;
  for (auto& [key, value] : members) (isArrayIndex(key) ? indices : names).emplace_back(key, std::move(value));
  std::stable_sort(indices.begin(), indices.end(),
                   [](const auto& a, const auto& b) { return std::stoull(a.first) < std::stoull(b.first); });
  Json ordered = Json::object();
  for (auto* list : {&indices, &names})
    for (auto& [key, value] : *list) ordered[key] = std::move(value);
  object = std::move(ordered);
}


}  // namespace

// Writes into the caller's log, so that the steps made before an exception can still be undone.
// The shapes of the lists and of meta are checked before the first edit. Puts run before
// deletions, so an identifier in both ends up removed.
void applyBatch(HeldDocument& held, const Json& batch, CommitLog& log, std::vector<Change>& changes) {
  Json& doc = held.shell;
  if (!batch.is_object()) throw std::invalid_argument("A commit batch must be an object");
  const Json& puts = batchList(batch, "put");
  const Json& dels = batchList(batch, "del");
  const Json& bodyPuts = batchList(batch, "bodies");
  const Json& bodyDels = batchList(batch, "delBodies");
  const Json& activity = batchList(batch, "activity");
  const Json* metaPatch = nullptr;
  if (auto it = batch.find("meta"); it != batch.end() && !it->is_null()) {
    if (!it->is_object()) throw std::invalid_argument("A commit batch's meta must be an object");
    metaPatch = &*it;
  }
  for (const auto& pair : bodyPuts)
    if (!pair.is_array()) throw std::invalid_argument("A commit batch's bodies must be [id, text] pairs");

  RecList recs(held.recs, true, log, true);
  for (const auto& rec : puts) {
    static const Json none;
    const Json& id = rec.is_object() && rec.contains("id") ? rec["id"] : none;
    recs.put(id, std::make_shared<const Json>(rec));
    if (id.is_string()) changes.push_back(Change::rec(id.get<std::string>(), Json(), rec));
  }
  // `remove` answers true only for a string identifier, which makes the `get` that follows valid.
  // Deletions that find nothing are not reported as changes.
  for (const auto& id : dels)
    if (recs.remove(id)) changes.push_back(Change::rec(id.get<std::string>(), Json(), Json()));

  BodyList bodies(doc["bodies"], false, log, true);
  for (const auto& pair : bodyPuts) {
    const Json id = pair.empty() ? Json() : pair[0];
    const Json text = pair.size() > 1 ? pair[1] : Json();
    bodies.put(id, Json::array({id, text}));
    // A text that is not a string fails validation unless a later pair of the
    // batch replaces it; the state only needs the body's place from it.
    if (id.is_string())
      changes.push_back(Change::body(id.get<std::string>(), Json(), text.is_string() ? text : Json("")));
  }
  for (const auto& id : bodyDels)
    if (bodies.remove(id)) changes.push_back(Change::body(id.get<std::string>(), Json(), Json()));

  Json& list = doc["activity"];
  for (const auto& entry : activity) list.push_back(entry);
  log.activityAppended(activity.size());

  Json& meta = doc["meta"];
  log.metaWas(meta);
  if (metaPatch) {
    if (!meta.is_object()) meta = Json::object();
    // The patch is merged key by key: keys it names are overwritten, the others stay.
    for (const auto& [key, value] : metaPatch->items()) meta[key] = value;
    orderKeysLikeJavaScript(meta);
  }
}

// Refuses while a prepared log is pending, because the document then holds edits that may yet be
// discarded.
const Json& Session::shell() const {
  if (prepared_ && prepared_->log) throw std::logic_error("a submission is being prepared");
  return document_.shell;
}

Json Session::document() const {
  // Called for its check alone, as in `documentText`.
  shell();
  return document_.join();
}

std::string Session::documentText() {
  shell();
  return texts_.write(document_);
}

// Runs the operation against state_, which stays untouched until `adopt`. An operation that
// changes nothing yields a result without text or log, but is still kept for `adopt` to journal.
Prepared Session::prepare(const ops::Request& request) {
  if (!open_) throw OpError("locked", "Vault is locked");
  // The earlier submission's edits must leave the document first, or this one would be applied on
  // top of them.
  discard();
  try {
    ops::Env env{request.at, request.actor, journalLookup()};
    ops::ExecResult run = ops::execOp(state_, request, env);
    Pending pending{run.result, run.state, std::nullopt, std::nullopt};
    Prepared out{run.result, std::nullopt};
    if (!run.changes.empty()) {
      CommitLog log =
          applyCommit(document_, run.changes, run.result["activity"], run.state->rev(), run.state.get());
      out.documentText = validatedText(log);
      pending.log = std::move(log);
    }
    prepared_ = std::move(pending);
    return out;
  } catch (const OpError&) {
    throw;
  } catch (const std::exception& e) {
    std::string message = e.what();
    throw OpError("invalid", message.empty() ? "Could not save" : message);
  }
}

namespace {
// Failures of a preparation: OpError as it is, anything else as invalid.
template <typename Fn>
auto asOpError(Fn fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const OpError&) {
    throw;
  } catch (const std::exception& e) {
    std::string message = e.what();
    throw OpError("invalid", message.empty() ? "Could not save" : message);
  }
}
}  // namespace

// Expects the log's edits to be in the document already. On failure it takes them back itself, so
// callers must not undo the log again.
std::string Session::validatedText(CommitLog& log) {
  // Must come before validation: it shifts the texts and valid marks to the document's new
  // positions. A replaced or appended record loses its mark and is checked, while the others can
  // be skipped.
  texts_.applied(log);
  try {
    validateVault(document_.shell, document_.recs, [this](std::size_t i) { return texts_.knownValid(i); });
    texts_.allValid(document_);
    return texts_.write(document_);
  } catch (...) {
    takeBack(log);
    throw;
  }
}

// Has to run after the state is built, since it looks up the state's records. A record is swapped
// only for one of equal value, so the text already written still fits.
void Session::shareRecords(const VaultState& state, const std::vector<Change>& changes) {
  std::unordered_set<std::string_view> changed;
  for (const auto& c : changes)
    if (c.kind == Change::Kind::Rec && !c.after.is_null()) changed.insert(c.id);
  if (changed.empty()) return;
  // The document's new records become the state's: equal values, one copy.
  // (The commit log keeps the records they replaced, so undo is unaffected.)
  for (auto& rec : document_.recs) {
    const Json& id = keyOfEntry(rec);
    if (!id.is_string() || !changed.count(id.get_ref<const std::string&>())) continue;
    auto it = state.recs().find(id.get_ref<const std::string&>());
    if (it != state.recs().end() && it->second != rec && *it->second == *rec) rec = it->second;
  }
}

// The order matters. The texts read the log's steps, which the log's own undo clears; the activity
// texts are cut to the document's list, which is shorter only after that undo.
void Session::takeBack(CommitLog& log) {
  texts_.undo(log);
  log.undo(document_);
  texts_.trimActivity(document_.shell);
}

std::string Session::prepareCommit(const Json& batch) {
  if (!open_) throw OpError("locked", "Vault is locked");
  discard();
  return asOpError([&] {
    std::vector<Change> changes;
    CommitLog log;
    try {
      applyBatch(document_, batch, log, changes);
    } catch (...) {
      // The texts have not followed this log yet, so only the document is undone. Undoing them too
      // would find no kept entries for a replacement or removal and throw every text away.
      log.undo(document_);
      texts_.trimActivity(document_.shell);
      throw;
    }
    std::string text = validatedText(log);
    StatePtr state = applyChanges(state_, changes, revisionOf(document_.shell["meta"]));
    shareRecords(*state, changes);
    prepared_ = Pending{Json(), std::move(state), std::move(log), std::nullopt};
    return text;
  });
}

std::string Session::preparePrefs(const Json& prefs) {
  if (!open_) throw OpError("locked", "Vault is locked");
  discard();
  return asOpError([&] {
    CommitLog log;
    Json& doc = document_.shell;
    auto it = doc.find("prefs");
    // The old value moves into the log, and nothing is stored when the key was absent, so undo can
    // tell the two cases apart.
    log.prefsWas(it == doc.end() ? std::nullopt : std::optional<Json>(std::move(*it)));
    doc["prefs"] = prefs;
    std::string text = validatedText(log);
    // Preferences produce no record changes, so the state to adopt is the current one.
    prepared_ = Pending{Json(), state_, std::move(log), std::nullopt};
    return text;
  });
}

// Makes the prepared submission current and answers its result. Settling drops the texts kept for
// undo, so the commit can no longer be taken back; its log is kept only for `lastChanges`.
Json Session::adopt() {
  if (!prepared_) throw OpError("invalid", "Nothing prepared");
  Pending p = std::move(*prepared_);
  prepared_.reset();
  texts_.settle();
  state_ = p.state;
  adopted_ = std::move(p.log);
  // Only operations carry a result. Batches and preferences leave it null and are not journalled.
  if (!p.result.is_null()) journal_[p.result["txId"].get<std::string>()] = p.result;
  return p.result;
}

// Describes the last adopted commit as positions with their present values. The answer is null
// when the vault is closed, a submission is pending or there is no adopted log.
Json Session::lastChanges() const {
  if (!open_ || prepared_ || !adopted_) return Json();
  const CommitLog& log = *adopted_;
  // New entries stand after the ones the list had, in the order they came.
  std::size_t appendedRecs = 0, appendedBodies = 0;
  for (const auto& step : log.steps()) {
    // A removal shifts the positions after it, so such a commit cannot be told as values by
    // position and gives null.
    if (step.kind == CommitLog::Step::Remove) return Json();
    if (step.kind == CommitLog::Step::Append) ++(step.recs ? appendedRecs : appendedBodies);
  }
  const auto& recs = document_.recs;
  const Json& bodies = document_.shell["bodies"];
  // With 5 records of which 2 were appended, counting starts at 3, so the append steps get
  // positions 3 and 4 in log order. This holds because no step here is a removal.
  std::size_t nextRec = recs.size() - appendedRecs, nextBody = bodies.size() - appendedBodies;
  Json changedRecs = Json::array(), changedBodies = Json::array();
  for (const auto& step : log.steps()) {
    const std::size_t index = step.kind == CommitLog::Step::Append ? (step.recs ? nextRec++ : nextBody++) : step.index;
    (step.recs ? changedRecs : changedBodies).push_back(Json::array({index, step.recs ? *recs[index] : bodies[index]}));
  }
  const Json& activity = document_.shell["activity"];
  Json appended = Json::array();
  // The commit's activity is the tail of the list: with 10 entries and 2 appended, indices 8 and
  // 9.
  for (std::size_t i = activity.size() - log.appendedActivity(); i < activity.size(); ++i) appended.push_back(activity[i]);
  Json out = Json::object();
  out["recs"] = std::move(changedRecs);
  out["bodies"] = std::move(changedBodies);
  out["activity"] = std::move(appended);
  const Json& doc = document_.shell;
  out["meta"] = doc["meta"];
  // The key appears only when the commit replaced the preferences.
  if (log.replacedPrefs()) out["prefs"] = doc.contains("prefs") ? doc["prefs"] : Json();
  return out;
}

// Without a prepared log the text is dropped, as there is no changed document it could belong to.
void Session::keepPreparedText(std::string text) {
  if (prepared_ && prepared_->log) prepared_->text = std::move(text);
}

// The pointer reaches into the pending submission, so `adopt`, `discard` or a new preparation ends
// its life.
const std::string* Session::preparedText() const {
  return prepared_ && prepared_->text ? &*prepared_->text : nullptr;
}

// Also forgets the adopted log, so `lastChanges` answers null after this. An adopted commit is not
// undone, because `adopt` has already emptied the pending slot.
void Session::discard() {
  if (prepared_ && prepared_->log) takeBack(*prepared_->log);
  prepared_.reset();
  adopted_.reset();
}

std::optional<Json> Session::journal(const std::string& txId) const {
  auto it = journal_.find(txId);
  if (it == journal_.end()) return std::nullopt;
  return it->second;
}

// The function captures this session and reads the journal when called, so it must not outlive the
// session.
ops::JournalLookup Session::journalLookup() const {
  return [this](const std::string& txId) { return journal(txId); };
}

}  // namespace sarn::session

#pragma once
// The open vault held by the core: its document, its state and the journal of
// results applied since it was opened. Submitting is two-phase: `prepare` runs
// the op and builds the new document exactly as a commit would, without
// changing anything held; the caller stores the document text and then calls
// `adopt` (or `discard` when the write failed). The held state never runs ahead
// of what was stored.
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "json/json.h"
#include "ops/engine.h"
#include "session/document_texts.h"
#include "vault/state.h"

namespace sarn::session {

struct Prepared {
  Json result;                              // the op result
  std::optional<std::string> documentText;  // the new document; nothing when the op changed nothing
};

// A vault document with its records kept apart from the rest: `shell` holds
// every other member in its place (its own `recs` an empty list), `recs` the
// records in document order. A state built over the records shares them, so
// the open vault holds each record once.
struct HeldDocument {
  Json shell;
  std::vector<RecordPtr> recs;

  // Moves the records out of the document (nothing is copied).
  static HeldDocument split(Json document);
  // The whole document, records in their place (a copy).
  Json join() const;
};

// What applying a commit to a document in place did, so it can be taken back.
class CommitLog {
 public:
  struct Step {
    enum Kind { Replace, Append, Remove } kind;
    bool recs;
    std::size_t index;
    Json old;          // a body's entry
    RecordPtr oldRec;  // a record
  };

  void replaced(bool recs, std::size_t index, Json old) { steps_.push_back({Step::Replace, recs, index, std::move(old), nullptr}); }
  void replaced(bool recs, std::size_t index, RecordPtr old) { steps_.push_back({Step::Replace, recs, index, Json(), std::move(old)}); }
  void appended(bool recs) { steps_.push_back({Step::Append, recs, 0, Json(), nullptr}); }
  void removed(bool recs, std::size_t index, Json old) { steps_.push_back({Step::Remove, recs, index, std::move(old), nullptr}); }
  void removed(bool recs, std::size_t index, RecordPtr old) { steps_.push_back({Step::Remove, recs, index, Json(), std::move(old)}); }
  void activityAppended(std::size_t n) { activity_ += n; }
  void metaWas(Json meta) { meta_ = std::move(meta); }
  // `prefs` before it was replaced; nothing when the document had none.
  void prefsWas(std::optional<Json> prefs) {
    prefsReplaced_ = true;
    prefs_ = std::move(prefs);
  }
  // Restores the document as it was before the commit was applied.
  void undo(HeldDocument& document);
  // The record and body steps, in the order they were taken.
  const std::vector<Step>& steps() const { return steps_; }
  std::size_t appendedActivity() const { return activity_; }
  bool replacedPrefs() const { return prefsReplaced_; }

 private:
  std::vector<Step> steps_;
  std::size_t activity_ = 0;
  Json meta_;
  bool prefsReplaced_ = false;
  std::optional<Json> prefs_;
};

// Applies a commit to the document in place: records and bodies by identifier
// (replaced ones keep their place, new ones are appended, deleted ones removed),
// the activity appended, `meta.rev` set and `meta.writes` raised by one. A
// record the state `after` holds as the change left it is shared with it.
CommitLog applyCommit(HeldDocument& document, const std::vector<Change>& changes, const Json& activity,
                      std::int64_t rev, const VaultState* after = nullptr);

class Session {
 public:
  // Opens (validating or migrating) a document of the product kind ("time").
  // Throws the vault's error when it is not a valid vault. Any open vault,
  // pending preparation and journal are dropped first.
  void open(Json document, const std::string& kind);
  // Opens the same vault in a new form (the live document after closed years
  // moved into their volumes): as `open`, but the journal is kept, so that
  // results adopted before stay undoable.
  void reopen(Json document, const std::string& kind);
  void close();

  // Checks a document as `checkDocument` does (throws the vault's error). A
  // valid version-2 document checked while no vault is open is kept, so that
  // opening it next (unlocking checks the unsealed document, then opens it)
  // neither parses nor validates it again; answers a token for `openChecked`,
  // or nothing when the document was not kept. Any open, close or later
  // check drops the kept document.
  std::optional<std::int64_t> check(Json document, const std::string& kind);
  // Opens the document kept by the check that answered `token`. Throws
  // OpError invalid "Nothing checked" when that document is no longer kept.
  void openChecked(std::int64_t token);
  bool isOpen() const { return open_; }

  // Runs the request against the held state and builds the committed document.
  // Throws OpError: the op's own, "Vault is locked" (locked) when nothing is
  // open, anything else wrapped as invalid. A pending preparation is discarded first.
  Prepared prepare(const ops::Request& request);
  // Builds the document a commit batch writes ({put?, del?, bodies?, delBodies?,
  // activity?, meta?}) from the held one and validates it like a commit; answers
  // its JSON text. Records and bodies by identifier (puts replace in place or
  // append, then deletions remove), the activity appended, `meta` merged key by
  // key. Throws OpError like `prepare`. The journal is not touched.
  std::string prepareCommit(const Json& batch);
  // Builds the held document with `prefs` replaced, validated; answers its JSON
  // text. Records, activity and meta are unchanged; so is the state.
  std::string preparePrefs(const Json& prefs);
  // Makes the prepared document and state current and journals the result;
  // returns the result (null for a commit batch or preferences). Throws
  // OpError invalid when nothing is prepared.
  Json adopt();
  void discard();
  // Keeps the text of the pending preparation (for one that changed the
  // document) until it is adopted or discarded.
  void keepPreparedText(std::string text);
  const std::string* preparedText() const;
  bool hasPrepared() const { return prepared_.has_value(); }

  std::optional<Json> journal(const std::string& txId) const;
  ops::JournalLookup journalLookup() const;

  // The current (adopted) document, a copy. Not available while a preparation
  // is pending: the prepared document is built in place (throws std::logic_error).
  Json document() const;
  // The current document's members other than its records (`recs` is an
  // empty list there); available as document() is.
  const Json& shell() const;
  // JSON.stringify(document()), written from the kept texts of its entries.
  std::string documentText();
  const StatePtr& state() const { return state_; }
  // The records of the document being held or built, in document order; the
  // state shares them (each record is held once).
  const std::vector<RecordPtr>& records() const { return document_.recs; }
  // What the last adopted change did to the document, for a reader that keeps
  // a copy of it: {recs: [[index, record]…], bodies: [[index, [id, text]]…],
  // activity: [appended entries…], meta, prefs?}, each index the entry's place
  // in the adopted document (replaced ones keep theirs, new ones follow the
  // others). Null when there is nothing to tell (nothing adopted since the
  // vault was opened or a preparation began) or the change removed entries:
  // such a reader reads the whole document again.
  Json lastChanges() const;

 private:
  struct Pending {
    Json result;                   // null for a commit batch or preferences: nothing to journal
    StatePtr state;
    std::optional<CommitLog> log;  // nothing when the op changed nothing
    std::optional<std::string> text;  // kept by keepPreparedText
  };

  // Validates the document built in place by `log` and answers its text; on
  // failure takes the build back and rethrows.
  std::string validatedText(CommitLog& log);
  // Takes a commit applied in place back, texts and all.
  void takeBack(CommitLog& log);
  // Makes the document's records that `changes` put the very ones `state` holds.
  void shareRecords(const VaultState& state, const std::vector<Change>& changes);

  void hold(Json opened);

  struct Checked {
    std::int64_t token;
    Json document;
  };
  std::optional<Checked> checked_;
  std::int64_t checks_ = 0;

  bool open_ = false;
  HeldDocument document_;
  DocumentTexts texts_;
  StatePtr state_;
  std::map<std::string, Json> journal_;
  std::optional<CommitLog> adopted_;  // the log of the last adopted change, for lastChanges
  std::optional<Pending> prepared_;
};

// The document a commit of these changes and activity writes: records and
// bodies by identifier (replaced ones keep their place, new ones are appended,
// deleted ones removed), the activity appended, and `meta.rev` and
// `meta.writes` (+1) updated.
Json commitDocument(const Json& document, const std::vector<Change>& changes,
                    const Json& activity, std::int64_t rev);

// Applies a commit batch to the document in place, as `prepareCommit` does,
// noting in `log` how to take it back and listing in `changes` the record and
// body changes it made (for the state).
void applyBatch(HeldDocument& document, const Json& batch, CommitLog& log, std::vector<Change>& changes);

}  // namespace sarn::session

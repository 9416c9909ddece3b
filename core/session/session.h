#pragma once
// The open vault held by the core: its document, its state and the journal of
// results applied since it was opened. Submitting is two-phase: `prepare` runs
// the op and builds the new document exactly as a commit would, without
// changing anything held; the caller stores the document text and then calls
// `adopt` (or `discard` when the write failed). The held state never runs ahead
// of what was stored.
#include <map>
#include <optional>
#include <string>

#include "json/json.h"
#include "ops/engine.h"
#include "vault/state.h"

namespace sarn::session {

struct Prepared {
  Json result;                              // the op result
  std::optional<std::string> documentText;  // the new document; nothing when the op changed nothing
};

class Session {
 public:
  // Opens (validating or migrating) a document of the product kind ("time").
  // Throws the vault's error when it is not a valid vault. Any open vault,
  // pending preparation and journal are dropped first.
  void open(const Json& document, const std::string& kind);
  void close();
  bool isOpen() const { return open_; }

  // Runs the request against the held state and builds the committed document.
  // Throws OpError: the op's own, "Vault is locked" (locked) when nothing is
  // open, anything else wrapped as invalid. A pending preparation is replaced.
  Prepared prepare(const ops::Request& request);
  // Makes the prepared document and state current and journals the result;
  // returns the result. Throws OpError invalid when nothing is prepared.
  Json adopt();
  void discard();
  bool hasPrepared() const { return prepared_.has_value(); }

  std::optional<Json> journal(const std::string& txId) const;
  ops::JournalLookup journalLookup() const;

  const Json& document() const { return document_; }
  const StatePtr& state() const { return state_; }

 private:
  struct Pending {
    Json result;
    StatePtr state;
    std::optional<Json> document;  // nothing when unchanged
  };

  bool open_ = false;
  Json document_;
  StatePtr state_;
  std::map<std::string, Json> journal_;
  std::optional<Pending> prepared_;
};

// The document a commit of these changes and activity writes: records and
// bodies by identifier (replaced ones keep their place, new ones are appended,
// deleted ones removed), the activity appended, and `meta.rev` and
// `meta.writes` (+1) updated.
Json commitDocument(const Json& document, const std::vector<Change>& changes,
                    const Json& activity, std::int64_t rev);

}  // namespace sarn::session

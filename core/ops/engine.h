#pragma once
// The operation engine: the registry of ops, the per-request working context,
// and execOp, which runs one request against a vault state and yields the new
// state and the result that lists exactly what changed.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "records/op_error.h"
#include "vault/state.h"

namespace sarn::ops {

enum class Mode { Offline, Online };

// What an op may hand back besides its changes. When several steps run, the
// outcome returned last wins.
struct Outcome {
  std::optional<std::string> toastText;
  bool toastUndo = false;
  std::optional<std::string> toastName;
  std::optional<std::string> nav;
  std::vector<std::string> regenerate;

  static Outcome toast(std::string text, bool undo = true) {
    Outcome o;
    o.toastText = std::move(text);
    o.toastUndo = undo;
    return o;
  }
  Outcome& withNav(std::string route) {
    nav = std::move(route);
    return *this;
  }
};

class ExecContext;
using ExecFn = std::function<std::optional<Outcome>(ExecContext& ctx, const Json& args)>;

struct OpDef {
  std::string name;
  std::string label;
  Mode mode = Mode::Offline;
  bool undoable = true;
  bool bulk = false;
  std::vector<std::string> roles;
  bool isProtected = false;
  std::vector<std::string> ids;  // identifier arguments the pipeline fills
  ExecFn exec;

  bool hasRole(std::string_view role) const;
  // The definition without its logic: {name, label, mode, undoable, bulk?, roles, protected?, ids?}.
  Json toJson() const;
};

// The registry: every op, in registration order. Each op family registers its
// ops through one function called from the one family table (registry.cpp).
class Registry {
 public:
  // A second definition of one name throws std::logic_error("op {name} defined twice").
  void add(OpDef def);
  const OpDef* find(std::string_view name) const;
  const std::vector<OpDef>& all() const { return defs_; }

 private:
  std::vector<OpDef> defs_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

const Registry& registry();
const OpDef* opDef(std::string_view name);

// One client request.
struct Request {
  std::string opId;
  std::string op;
  Json args;  // null when missing
  std::string at;
  Json actor;  // {who, device?}

  // Reads {opId, op, args, at, actor}; throws OpError invalid on a bad shape.
  static Request fromJson(const Json& j);
  Json toJson() const;
};

// A lookup from a txId to the result of an earlier op, or nothing.
using JournalLookup = std::function<std::optional<Json>(const std::string& txId)>;

struct Env {
  std::string now;
  Json actor;
  JournalLookup journal;
};

struct ExecResult {
  StatePtr state;               // the given state itself when nothing changed
  Json result;                  // {txId, op, actor, at, changes, undoable, activity, toast?, nav?, regenerate?}
  std::vector<Change> changes;  // the same net changes, as values
};

// Runs one request. Throws OpError (or another exception from an op); the given
// state is never touched.
ExecResult execOp(const StatePtr& state, const Request& request, const Env& env);

// Runs another op inside the same context (composite ops): rewrites it like
// execOp and runs each step. Results and toasts of nested steps are discarded by
// the caller unless it keeps the returned outcome.
std::optional<Outcome> nestedExec(ExecContext& ctx, const std::string& op, const Json& args);

// One step of a rewritten request.
struct Step {
  std::string op;
  Json args;
};
// The steps a request becomes (identifier resolution and the item rewrites).
std::vector<Step> rewriteRequest(const VaultState& state, const std::string& op, const Json& args);

// Counts of what links to a record, for delete confirmations.
Json impactOf(const VaultState& state, const std::string& id);

struct LogLine {
  std::string verb;
  std::string subject;
  std::string text;
};

class ExecContext {
 public:
  ExecContext(StatePtr state, const Request& call, const Env& env);

  StatePtr state;  // the working state, replaced after every applied change
  const Request& call;
  const Env& env;

  const std::string& who() const { return who_; }
  const std::string& now() const { return env.now; }
  std::string today() const { return env.now.substr(0, 10); }

  RecordPtr get(const std::string& id) const;
  // The record; not-found "{type} not found" ("Record not found" without a type).
  RecordPtr must(const std::string& id, const std::string& type = "") const;
  std::optional<std::string> body(const std::string& id) const;

  void apply(const Change& change);
  // Applies many changes as `apply` would one by one, copying the working
  // state once (merging another device's changes stays linear).
  void applyMany(const std::vector<Change>& changes);
  Json create(Json record);
  // Creates many records in one step, as `create` would one by one: the same
  // identifier checks and stamps, but the working state is copied once, so a
  // large import stays linear.
  void createMany(std::vector<Json> records);
  // A new record as stored: undefined fields dropped, aliases and archived
  // filled in, created and updated stamped by this request.
  Json stampedNew(const Json& record) const;
  // Fields given as undefined (util::undefinedValue) are removed.
  Json patch(const std::string& id, const Json& fields, bool stamp = true);
  Json remove(const std::string& id);
  void restore(const Json& record, const std::optional<std::string>& body = std::nullopt);
  void setBody(const std::string& id, const std::optional<std::string>& text);
  void log(std::string verb, std::string subject, std::string text);

  std::vector<Change> changes() const;

  // First-seen values, in first-touched order (null: absent).
  const std::vector<std::pair<std::string, Json>>& recBefore() const { return recBefore_; }
  const std::vector<std::pair<std::string, Json>>& bodyBefore() const { return bodyBefore_; }
  const std::vector<LogLine>& activity() const { return activity_; }

 private:
  void rememberRec(const std::string& id);
  void rememberBody(const std::string& id);
  bool formerIdTaken(const std::string& id) const;

  std::string who_;
  StatePtr initial_;  // the state the request began with
  std::vector<std::pair<std::string, Json>> recBefore_;
  std::vector<std::pair<std::string, Json>> bodyBefore_;
  std::map<std::string, std::size_t> recSeen_;
  std::map<std::string, std::size_t> bodySeen_;
  std::vector<LogLine> activity_;
};

// Op families: each registers its ops. Called once, in this order, by registry().
void registerRecordOps(Registry& r);     // item.*, link.set
void registerPageOps(Registry& r);       // page.*, prop.set, key.change, delete, link, unlink, body.set
void registerUndoOps(Registry& r);       // undo, redo
void registerFolderOps(Registry& r);     // folder.*, page.move
void registerCompositeOps(Registry& r);  // settings.set, manual.apply, agent.apply, view.bulk*

using FamilyRegistrar = void (*)(Registry&);

// The post-checks run at the end of every request (post_checks.cpp).
void markOutside(ExecContext& ctx);
void checkItems(const ExecContext& ctx, const std::vector<Change>& changes);
void checkIdNumbers(const std::vector<Change>& changes);
void checkWiki(const ExecContext& ctx, const std::vector<Change>& changes);

}  // namespace sarn::ops

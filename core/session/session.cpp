#include "session/session.h"

#include <unordered_map>

#include "vault/document.h"

namespace sarn::session {

void Session::open(const Json& document, const std::string& kind) {
  Json opened = openVault(document, kind);
  StatePtr state = stateFromDocument(opened);
  document_ = std::move(opened);
  state_ = std::move(state);
  journal_.clear();
  prepared_.reset();
  open_ = true;
}

void Session::close() {
  open_ = false;
  document_ = Json();
  state_.reset();
  journal_.clear();
  prepared_.reset();
}

void CommitLog::undo(Json& document) {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    Json& list = document[it->recs ? "recs" : "bodies"];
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
  for (; activity_ > 0; --activity_) activity.erase(activity.size() - 1);
  if (!meta_.is_null()) document["meta"] = std::move(meta_);
}

CommitLog applyCommit(Json& doc, const std::vector<Change>& changes, const Json& activity,
                      std::int64_t rev) {
  CommitLog log;
  Json& recs = doc["recs"];
  Json& bodies = doc["bodies"];
  // Identifier → position, built once per list and kept while nothing is removed.
  std::unordered_map<std::string, std::size_t> recAt, bodyAt;
  bool recIndexed = false, bodyIndexed = false;
  auto index = [&](bool isRec) -> std::unordered_map<std::string, std::size_t>& {
    auto& at = isRec ? recAt : bodyAt;
    bool& built = isRec ? recIndexed : bodyIndexed;
    if (!built) {
      at.clear();
      const Json& list = isRec ? recs : bodies;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& v = list[i];
        if (isRec && v.is_object() && v.contains("id") && v["id"].is_string())
          at.emplace(v["id"].get<std::string>(), i);
        if (!isRec && v.is_array() && !v.empty() && v[0].is_string())
          at.emplace(v[0].get<std::string>(), i);
      }
      built = true;
    }
    return at;
  };
  for (const auto& c : changes) {
    const bool isRec = c.kind == Change::Kind::Rec;
    Json& list = isRec ? recs : bodies;
    auto& at = index(isRec);
    auto it = at.find(c.id);
    if (c.after.is_null()) {
      if (it == at.end()) continue;
      std::size_t i = it->second;
      log.removed(isRec, i, std::move(list[i]));
      list.erase(i);
      (isRec ? recIndexed : bodyIndexed) = false;
      continue;
    }
    Json value = isRec ? c.after : Json::array({c.id, c.after});
    if (it != at.end()) {
      log.replaced(isRec, it->second, std::move(list[it->second]));
      list[it->second] = std::move(value);
    } else {
      at.emplace(c.id, list.size());
      list.push_back(std::move(value));
      log.appended(isRec);
    }
  }
  for (const auto& a : activity) doc["activity"].push_back(a);
  log.activityAppended(activity.size());
  Json& meta = doc["meta"];
  log.metaWas(meta);
  meta["rev"] = rev;
  std::int64_t writes = meta.contains("writes") && meta["writes"].is_number_integer()
                            ? meta["writes"].get<std::int64_t>()
                            : 0;
  meta["writes"] = writes + 1;
  return log;
}

Json commitDocument(const Json& document, const std::vector<Change>& changes,
                    const Json& activity, std::int64_t rev) {
  Json doc = document;
  applyCommit(doc, changes, activity, rev);
  return doc;
}

const Json& Session::document() const {
  if (prepared_ && prepared_->log) throw std::logic_error("a submission is being prepared");
  return document_;
}

Prepared Session::prepare(const ops::Request& request) {
  if (!open_) throw OpError("locked", "Vault is locked");
  discard();
  try {
    ops::Env env{request.at, request.actor, journalLookup()};
    ops::ExecResult run = ops::execOp(state_, request, env);
    Pending pending{run.result, run.state, std::nullopt};
    Prepared out{run.result, std::nullopt};
    if (!run.changes.empty()) {
      CommitLog log = applyCommit(document_, run.changes, run.result["activity"], run.state->rev());
      try {
        validateVault(document_);
        out.documentText = stringify(document_);
      } catch (...) {
        log.undo(document_);
        throw;
      }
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

Json Session::adopt() {
  if (!prepared_) throw OpError("invalid", "Nothing prepared");
  Pending p = std::move(*prepared_);
  prepared_.reset();
  state_ = p.state;
  journal_[p.result["txId"].get<std::string>()] = p.result;
  return p.result;
}

void Session::discard() {
  if (prepared_ && prepared_->log) prepared_->log->undo(document_);
  prepared_.reset();
}

std::optional<Json> Session::journal(const std::string& txId) const {
  auto it = journal_.find(txId);
  if (it == journal_.end()) return std::nullopt;
  return it->second;
}

ops::JournalLookup Session::journalLookup() const {
  return [this](const std::string& txId) { return journal(txId); };
}

}  // namespace sarn::session

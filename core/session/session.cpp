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

Json commitDocument(const Json& document, const std::vector<Change>& changes,
                    const Json& activity, std::int64_t rev) {
  Json doc = document;
  Json& recs = doc["recs"];
  Json& bodies = doc["bodies"];
  std::unordered_map<std::string, std::size_t> recAt, bodyAt;
  for (std::size_t i = 0; i < recs.size(); ++i)
    if (recs[i].is_object() && recs[i].contains("id") && recs[i]["id"].is_string())
      recAt.emplace(recs[i]["id"].get<std::string>(), i);
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i].is_array() && !bodies[i].empty() && bodies[i][0].is_string())
      bodyAt.emplace(bodies[i][0].get<std::string>(), i);
  bool recsRemoved = false, bodiesRemoved = false;
  for (const auto& c : changes) {
    bool isRec = c.kind == Change::Kind::Rec;
    Json& list = isRec ? recs : bodies;
    auto& at = isRec ? recAt : bodyAt;
    auto it = at.find(c.id);
    if (c.after.is_null()) {
      if (it != at.end()) {
        list[it->second] = Json(Json::value_t::discarded);
        at.erase(it);
        (isRec ? recsRemoved : bodiesRemoved) = true;
      }
      continue;
    }
    Json value = isRec ? c.after : Json::array({c.id, c.after});
    if (it != at.end()) {
      list[it->second] = std::move(value);
    } else {
      at.emplace(c.id, list.size());
      list.push_back(std::move(value));
    }
  }
  auto compact = [](Json& list) {
    Json kept = Json::array();
    for (auto& v : list)
      if (!v.is_discarded()) kept.push_back(std::move(v));
    list = std::move(kept);
  };
  if (recsRemoved) compact(recs);
  if (bodiesRemoved) compact(bodies);
  for (const auto& a : activity) doc["activity"].push_back(a);
  Json& meta = doc["meta"];
  meta["rev"] = rev;
  std::int64_t writes = meta.contains("writes") && meta["writes"].is_number_integer()
                            ? meta["writes"].get<std::int64_t>()
                            : 0;
  meta["writes"] = writes + 1;
  return doc;
}

Prepared Session::prepare(const ops::Request& request) {
  if (!open_) throw OpError("locked", "Vault is locked");
  prepared_.reset();
  try {
    ops::Env env{request.at, request.actor, journalLookup()};
    ops::ExecResult run = ops::execOp(state_, request, env);
    Pending pending{run.result, run.state, std::nullopt};
    Prepared out{run.result, std::nullopt};
    if (!run.changes.empty()) {
      Json doc = commitDocument(document_, run.changes, run.result["activity"], run.state->rev());
      validateVault(doc);
      out.documentText = stringify(doc);
      pending.document = std::move(doc);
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
  if (p.document) document_ = std::move(*p.document);
  state_ = p.state;
  journal_[p.result["txId"].get<std::string>()] = p.result;
  return p.result;
}

void Session::discard() { prepared_.reset(); }

std::optional<Json> Session::journal(const std::string& txId) const {
  auto it = journal_.find(txId);
  if (it == journal_.end()) return std::nullopt;
  return it->second;
}

ops::JournalLookup Session::journalLookup() const {
  return [this](const std::string& txId) { return journal(txId); };
}

}  // namespace sarn::session

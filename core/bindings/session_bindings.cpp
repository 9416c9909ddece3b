// The open vault held by the core, in the function table (see core/session/README.md).
#include "bindings/table.h"
#include "bindings/import_bindings.h"
#include "bindings/invoice_bindings.h"
#include "bindings/state_arg.h"
#include "bindings/time_bindings.h"
#include "session/session.h"
#include "volumes/volume_edit.h"
#include "volumes/volume_index.h"

namespace sarn::bindings {

namespace {
// The one vault the web layer has open.
session::Session& current() {
  static session::Session s;
  return s;
}

StatePtr heldState() {
  if (!current().isOpen()) throw OpError("locked", "Vault is locked");
  return current().state();
}

// Volumes a view opened (a week, a report or a search reaching a closed
// year). The time views and the functions given the held document by
// reference read the held vault with their entries; ops never see them.
struct ReadVolumes {
  std::map<std::string, Json> volumes;
  StatePtr builtFrom;  // the held state the combined one was built from
  StatePtr state;
};

ReadVolumes& readVolumes() {
  static ReadVolumes r;
  return r;
}

void forgetReadVolumes() { readVolumes() = ReadVolumes{}; }

StatePtr readState() {
  StatePtr held = heldState();
  ReadVolumes& r = readVolumes();
  if (r.volumes.empty()) return held;
  if (r.state && r.builtFrom == held) return r.state;
  // One copy of the live document with every volume's entries added (not a
  // copy per volume: twenty volumes would copy the growing vault twenty times).
  Json document = current().document();
  for (const auto& entry : r.volumes) {
    const Json& volume = entry.second;
    for (const auto& rec : volume["recs"]) document["recs"].push_back(rec);
    for (const auto& pair : volume["bodies"]) document["bodies"].push_back(pair);
  }
  r.state = stateFromDocument(document);
  r.builtFrom = held;
  return r.state;
}
}  // namespace

const std::string* keptText(std::string_view name, std::string_view argsJson) {
  if (name != "sessionPreparedText" || argsJson != "[]") return nullptr;
  return current().preparedText();
}

void bindSession(Table& t) {
  // A document read from the session comes back by reference to it.
  setHeldState(readState);
  // The document is moved out of the arguments, not copied.
  t.addConsuming("sessionOpen", 1, 2, [](Json& args) {
    std::string kind = args.size() > 1 ? argString(args, 1) : "time";
    argObject(args, 0);
    current().open(std::move(args[0]), kind);
    forgetReadVolumes();
    return Json{{"rev", current().state()->rev()}};
  });
  // sessionReadVolume(key, volume): the views read the volume's entries with
  // the held vault until sessionForgetVolume(key), another open or a close.
  t.addConsuming("sessionReadVolume", 2, 2, [](Json& args) {
    std::string key = argString(args, 0);
    argObject(args, 1);
    if (!current().isOpen()) throw OpError("locked", "Vault is locked");
    ReadVolumes& r = readVolumes();
    r.volumes[key] = std::move(args[1]);
    r.state.reset();
    r.builtFrom.reset();
    return Json();
  });
  t.add("sessionForgetVolume", 1, 1, [](const Json& args) {
    ReadVolumes& r = readVolumes();
    if (r.volumes.erase(argString(args, 0)) > 0) {
      r.state.reset();
      r.builtFrom.reset();
    }
    return Json();
  });
  t.addConsuming("sessionReopen", 1, 2, [](Json& args) {
    std::string kind = args.size() > 1 ? argString(args, 1) : "time";
    argObject(args, 0);
    current().reopen(std::move(args[0]), kind);
    return Json{{"rev", current().state()->rev()}};
  });
  t.addConsuming("sessionCheck", 2, 2, [](Json& args) -> Json {
    std::string kind = argString(args, 1);
    auto token = current().check(std::move(args[0]), kind);
    return token ? Json(*token) : Json();
  });
  t.add("sessionOpenChecked", 1, 1, [](const Json& args) {
    current().openChecked(argInt(args, 0));
    forgetReadVolumes();
    return Json{{"rev", current().state()->rev()}};
  });
  // The volume index of the held live document.
  t.add("sessionVolumes", 0, 0, [](const Json&) {
    if (!current().isOpen()) throw OpError("locked", "Vault is locked");
    return volumes::vaultVolumes(current().shell());
  });
  t.add("sessionClose", 0, 0, [](const Json&) {
    current().close();
    forgetReadVolumes();
    return Json();
  });
  t.add("sessionPrepare", 1, 1, [](const Json& args) {
    session::Prepared p = current().prepare(ops::Request::fromJson(argObject(args, 0)));
    Json out = Json::object();
    out["result"] = p.result;
    out["document"] = p.documentText ? Json(*p.documentText) : Json();
    return out;
  });
  // As sessionPrepare, with the document's text kept apart: {result, document}
  // where document is true when there is a text to read with
  // sessionPreparedText (null when the op changed nothing). The page reads
  // the text through sarn_call_text, so 7 MB are neither escaped nor parsed.
  t.add("sessionPrepareHeld", 1, 1, [](const Json& args) {
    session::Prepared p = current().prepare(ops::Request::fromJson(argObject(args, 0)));
    Json out = Json::object();
    out["result"] = p.result;
    out["document"] = p.documentText ? Json(true) : Json();
    if (p.documentText) current().keepPreparedText(std::move(*p.documentText));
    return out;
  });
  // The text of the pending preparation made by sessionPrepareHeld, or null.
  t.add("sessionPreparedText", 0, 0, [](const Json&) -> Json {
    const std::string* text = current().preparedText();
    return text ? Json(*text) : Json();
  });
  t.add("sessionPrepareCommit", 1, 1,
        [](const Json& args) -> Json { return current().prepareCommit(arg(args, 0)); });
  t.add("sessionPreparePrefs", 1, 1,
        [](const Json& args) -> Json { return current().preparePrefs(arg(args, 0)); });
  // As the two above, keeping the text for sessionPreparedText instead of
  // answering it: the page lends those bytes to its sealing as they are.
  t.add("sessionPrepareCommitHeld", 1, 1, [](const Json& args) -> Json {
    current().keepPreparedText(current().prepareCommit(arg(args, 0)));
    return true;
  });
  t.add("sessionPreparePrefsHeld", 1, 1, [](const Json& args) -> Json {
    current().keepPreparedText(current().preparePrefs(arg(args, 0)));
    return true;
  });
  t.add("sessionAdopt", 0, 0, [](const Json&) { return current().adopt(); });
  t.add("sessionDiscard", 0, 0, [](const Json&) {
    current().discard();
    return Json();
  });
  t.add("sessionJournal", 1, 1, [](const Json& args) -> Json {
    auto r = current().journal(argString(args, 0));
    return r ? *r : Json();
  });
  t.add("sessionDocument", 0, 0, [](const Json&) -> Json {
    if (!current().isOpen()) throw OpError("locked", "Vault is locked");
    return current().document();
  });
  // The held document's JSON text, written from the texts the session keeps.
  t.add("sessionDocumentText", 0, 0, [](const Json&) -> Json {
    if (!current().isOpen()) throw OpError("locked", "Vault is locked");
    return current().documentText();
  });
  // What the last adopted change did to the held document (see Session::lastChanges).
  t.add("sessionLastChanges", 0, 0, [](const Json&) -> Json { return current().lastChanges(); });
  t.add("sessionRev", 0, 0, [](const Json&) -> Json {
    if (!current().isOpen()) throw OpError("locked", "Vault is locked");
    return current().state()->rev();
  });
  // The time page's view models over the held vault: sessionTimePage,
  // sessionTimeReview, sessionSplitReview, sessionExportCsv.
  bindTimeViewsOn(t, "session", readState);
  // sessionInvoicePreview, sessionInvoiceView, sessionProjectInvoices, sessionEntryBilling.
  bindInvoicesOn(t, "session", readState);
  // sessionImportPreview: the preview of a file against the held vault.
  bindImportOn(t, "session", readState);
}

}  // namespace sarn::bindings

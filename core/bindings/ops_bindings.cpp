// The op engine in the function table.
#include "bindings/table.h"
#include "ops/engine.h"
#include "vault/state.h"

namespace sarn::bindings {

namespace {
// A journal given as an object from txId to result.
ops::JournalLookup journalFrom(const Json& journal) {
  return [journal](const std::string& txId) -> std::optional<Json> {
    if (journal.is_object() && journal.contains(txId)) return journal[txId];
    return std::nullopt;
  };
}
}  // namespace

void bindOps(Table& t) {
  // execOp(document, request, journal?) → {result, rev}: runs one request on the
  // document's state; the document itself is not changed.
  t.add("execOp", 2, 3, [](const Json& args) {
    const Json& document = argObject(args, 0);
    ops::Request request = ops::Request::fromJson(argObject(args, 1));
    Json journal = args.size() > 2 ? args[2] : Json::object();
    ops::Env env{request.at, request.actor, journalFrom(journal)};
    ops::ExecResult run = ops::execOp(stateFromDocument(document), request, env);
    return Json{{"result", run.result}, {"rev", run.state->rev()}};
  });
  // opDef(name) → the definition without its logic, or null.
  t.add("opDef", 1, 1, [](const Json& args) -> Json {
    const ops::OpDef* def = ops::opDef(argString(args, 0));
    return def ? def->toJson() : Json();
  });
  // opCatalogue() → every definition, in registration order.
  t.add("opCatalogue", 0, 0, [](const Json&) {
    Json list = Json::array();
    for (const auto& def : ops::registry().all()) list.push_back(def.toJson());
    return list;
  });
  // impactOf(document, id) → {invoices, stays, todos, bills, projects, people, notes, total}.
  t.add("impactOf", 2, 2, [](const Json& args) {
    return ops::impactOf(*stateFromDocument(argObject(args, 0)), argString(args, 1));
  });
}

}  // namespace sarn::bindings

/*
 * Turns one call argument into a vault state. A reference to the held vault is answered by the
 * source registered through setHeldState, once its revision matches; anything else is built from
 * the document itself, over the caller's own JSON only when the arguments were given up.
 */
#include "bindings/state_arg.h"

#include <string>
#include <utility>

#include "bindings/table.h"

namespace sarn::bindings {

namespace {
std::function<StatePtr()>& heldStateSource() {
  static std::function<StatePtr()> held;
  return held;
}

StatePtr heldStateArg(const Json& rev, size_t index) {
  const std::string position = "argument " + std::to_string(index + 1);
  if (!heldStateSource()) throw ArgumentError(position + " names a held vault, but none can be held");
  StatePtr state = heldStateSource()();
  if (!rev.is_number_integer() || rev.get<std::int64_t>() != state->rev())
    throw ArgumentError(position + " names a revision of the held vault that is no longer held");
  return state;
}
}  // namespace

void setHeldState(std::function<StatePtr()> held) { heldStateSource() = std::move(held); }

StatePtr stateArg(const Json& args, size_t index) {
  const Json& doc = argObject(args, index);
  if (doc.size() == 1 && doc.contains("heldRev")) return heldStateArg(doc["heldRev"], index);
  if (!doc.contains("recs") || !doc["recs"].is_array())
    throw ArgumentError("argument " + std::to_string(index + 1) + " must be a vault document");
  // Comparing addresses proves that doc belongs to the given-up arguments, which live until the
  // call returns.
  if (doc.contains("bodies") && doc.contains("meta"))
    return &args == argumentsOfThisCall() ? stateOverDocument(doc) : stateFromDocument(doc);
  // This copy dies on return, so it goes to stateFromDocument even when the arguments were given
  // up.
  Json filled = doc;
  if (!filled.contains("bodies")) filled["bodies"] = Json::array();
  if (!filled.contains("meta")) filled["meta"] = Json::object();
  return stateFromDocument(filled);
}

}  // namespace sarn::bindings

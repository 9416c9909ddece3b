#include "bindings/state_arg.h"

#include <string>

#include "bindings/table.h"

namespace sarn::bindings {

StatePtr stateArg(const Json& args, size_t index) {
  const Json& doc = argObject(args, index);
  if (!doc.contains("recs") || !doc["recs"].is_array())
    throw ArgumentError("argument " + std::to_string(index + 1) + " must be a vault document");
  if (doc.contains("bodies") && doc.contains("meta"))
    return &args == argumentsOfThisCall() ? stateOverDocument(doc) : stateFromDocument(doc);
  Json filled = doc;
  if (!filled.contains("bodies")) filled["bodies"] = Json::array();
  if (!filled.contains("meta")) filled["meta"] = Json::object();
  return stateFromDocument(filled);
}

}  // namespace sarn::bindings

// The vault document, its state, validation and the record schemas. Functions
// that work on a vault state take a vault document here and build the state.
#include "bindings/table.h"
#include "schemas/enums.h"
#include "schemas/fields.h"
#include "schemas/planning.h"
#include "schemas/records.h"
#include "time/entry_invariants.h"
#include "vault/document.h"
#include "vault/state.h"

namespace sarn::bindings {

namespace {

// A document's state, checked first so that a malformed document is reported
// rather than read.
StatePtr stateOf(const Json& document) { return stateFromDocument(validateVault(document)); }

// The result is not a vault document: rev sits at the top level rather than under meta, and the
// hash held for each identifier is exposed as etags.
Json stateJson(const VaultState& state) {
  Json out = Json::object();
  out["recs"] = recordsToJson(state);
  out["bodies"] = bodiesToJson(state);
  Json etags = Json::object();
  for (const auto& [id, hash] : state.etags()) etags[id] = hash;
  out["etags"] = std::move(etags);
  out["rev"] = state.rev();
  return out;
}

// The index counts from zero while the message counts from one, so makeState passes 1 and a bad
// pair is reported as "argument 2". One bad pair refuses the whole list.
std::vector<std::pair<std::string, std::string>> bodyPairs(const Json& list, size_t index) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& pair : list) {
    // The tests run left to right, so the two elements are read only once the value is known to be
    // an array of two.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      throw ArgumentError("argument " + std::to_string(index + 1) + " must be a list of [id, text] pairs");
    out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return out;
}

}  // namespace

// The two numbers after each name are the fewest and the most arguments it takes: makeState has 3
// and 4 because its etags may be left out.
void bindVault(Table& t) {
  t.add("seedVault", 0, 0, [](const Json&) { return seedVault(); });
  t.add("validateVault", 1, 1, [](const Json& a) { return validateVault(arg(a, 0)); });
  t.add("validateLegacyVault", 2, 2,
        [](const Json& a) { return validateLegacyVault(arg(a, 0), argString(a, 1)); });
  t.add("openVault", 2, 2, [](const Json& a) { return openVault(arg(a, 0), argString(a, 1)); });
  t.add("checkDocument", 2, 2, [](const Json& a) { return checkDocument(arg(a, 0), argString(a, 1)); });

  // makeState(records, [[id, text]…], rev, etags?) → {recs, bodies, etags, rev}
  t.add("makeState", 3, 4, [](const Json& a) {
    const Json& records = argArray(a, 0);
    std::vector<Json> recs;
    for (const auto& r : records) {
      if (!r.is_object() || !r.contains("id") || !r["id"].is_string())
        throw ArgumentError("argument 1 must be a list of records with string ids");
      recs.push_back(r);
    }
    auto bodies = bodyPairs(argArray(a, 1), 1);
    EtagMap etags;
    // A null fourth argument counts as left out, but an empty object counts as given and reaches
    // makeState as an empty map.
    const bool given = a.size() > 3 && !a[3].is_null();
    if (given) {
      for (const auto& [id, hash] : argObject(a, 3).items()) {
        if (!hash.is_string()) throw ArgumentError("argument 4 must map identifiers to hashes");
        etags[id] = hash.get<std::string>();
      }
    }
    return stateJson(*makeState(recs, bodies, argInt(a, 2), given ? &etags : nullptr));
  });

  // applyChanges(document, changes, rev?) → the document with the changes applied
  // and meta.rev set to the new revision.
  t.add("applyChanges", 2, 3, [](const Json& a) {
    const Json& document = arg(a, 0);
    // The document is checked and its state built before the changes are read, so a malformed
    // document is reported ahead of a malformed change.
    StatePtr state = stateOf(document);
    std::vector<Change> changes;
    for (const auto& c : argArray(a, 1)) {
      try {
        changes.push_back(Change::fromJson(c));
      } catch (const std::invalid_argument& e) {
        // Rethrown as an ArgumentError so that the caller learns which argument held the bad
        // change.
        throw ArgumentError(std::string("argument 2: ") + e.what());
      }
    }
    // Left empty when the argument is missing or null; the revision written below is read back
    // from the new state, so it is right in either case.
    std::optional<std::int64_t> rev;
    if (a.size() > 2 && !a[2].is_null()) rev = argInt(a, 2);
    StatePtr next = applyChanges(state, changes, rev);
    // Starting from a copy keeps the document's other keys, such as the rest of meta, and leaves
    // the caller's document as it was. Only recs, bodies and meta.rev are overwritten.
    Json out = document;
    out["recs"] = recordsToJson(*next);
    out["bodies"] = bodiesToJson(*next);
    out["meta"]["rev"] = next->rev();
    return out;
  });

  t.add("recordsOfType", 2, 2, [](const Json& a) {
    StatePtr state = stateOf(arg(a, 0));
    Json out = Json::array();
    for (const auto& rec : recordsOfType(*state, argString(a, 1))) out.push_back(*rec);
    return out;
  });
  t.add("settingsOf", 1, 1, [](const Json& a) { return settingsOf(*stateOf(arg(a, 0))); });

  // validateRecord(record) → {ok: true} or {ok: false, reason}
  t.add("validateRecord", 1, 1, [](const Json& a) {
    Json out = Json::object();
    // The check answers with a reason only when it refuses the record, so ok is the absence of
    // one, and a valid record's result has no reason key.
    auto reason = validateRecord(arg(a, 0));
    out["ok"] = !reason;
    if (reason) out["reason"] = *reason;
    return out;
  });
  // No result is read from the check, so a problem can only surface as an exception; null means
  // that it returned normally.
  t.add("checkTimeEntries", 1, 1, [](const Json& a) {
    checkTimeEntries(argArray(a, 0));
    return Json(nullptr);
  });
  // repeatRuleProblem(rule) → null or the rule's message
  t.add("repeatRuleProblem", 1, 1, [](const Json& a) {
    auto problem = repeatRuleProblem(argString(a, 0));
    return problem ? Json(*problem) : Json(nullptr);
  });

  t.add("fieldDescriptor", 2, 2, [](const Json& a) {
    const FieldDescriptor* d = fieldDescriptor(argString(a, 0), argString(a, 1));
    // A type and field pair without a descriptor gives null rather than an error.
    return d ? d->toJson() : Json(nullptr);
  });
  t.add("fieldDescriptors", 1, 1, [](const Json& a) { return typeFieldsJson(argString(a, 0)); });
  t.add("enumerations", 0, 0, [](const Json&) { return schema::enumerationsJson(); });
}

}  // namespace sarn::bindings

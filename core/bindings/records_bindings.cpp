// Records and identifiers on the function table. Functions that read the
// vault take a vault document in place of the state.
#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "records/content_hash.h"
#include "records/display.h"
#include "records/facets.h"
#include "records/folders.h"
#include "records/ids.h"
#include "records/palette.h"
#include "records/registry.h"
#include "records/relations.h"
#include "records/resolve.h"
#include "records/slug.h"
#include "records/values.h"
#include "vault/state.h"

namespace sarn::bindings {
namespace {

// A record argument that may be null (a missing record).
const Json* optRecord(const Json& args, size_t index) {
  // The returned pointer refers to the argument itself, so it is valid only while the call's
  // arguments are. Null gives nullptr, which the display functions accept as a missing record; a
  // text or a number is an error.
  const Json& v = arg(args, index);
  if (v.is_null()) return nullptr;
  if (!v.is_object()) throw ArgumentError("argument " + std::to_string(index + 1) + " must be a record or null");
  return &v;
}

// Covers functions that return a pointer to a record. The record is copied because the state that
// owns it is usually released when the table function returns.
Json orNull(const Json* rec) { return rec ? *rec : Json(nullptr); }


// An unknown name is an error here, so the functions below never run with a made-up facet.
Facet facetArg(const Json& args, size_t index) {
  auto f = facetFromName(argString(args, index));
  if (!f) throw ArgumentError("argument " + std::to_string(index + 1) + " must be a facet name");
  return *f;
}

// Copies each record out, keeping the order, so the list no longer depends on the state.
Json recordList(const std::vector<RecordPtr>& recs) {
  Json out = Json::array();
  for (const auto& r : recs) out.push_back(*r);
  return out;
}

// A missing date becomes an empty text, not the current day.
std::string todayArg(const Json& args, size_t index) { return argOptString(args, index).value_or(""); }

}  // namespace

// Where a function needs the vault, stateArg turns the document at the given position into a
// state, and the local s keeps that state alive until the answer has been built. The document
// comes first in most of them, but the display functions take the record first.
void bindRecords(Table& t) {
  // Identifiers and keys.
  t.add("newKey", 0, 0, [](const Json&) { return Json(newKey()); });
  t.add("keyAt", 1, 2, [](const Json& a) {
    std::vector<std::uint8_t> bytes;
    // Left out or null, the byte list stays empty and keyAt is called with no bytes.
    if (a.size() > 1 && !a[1].is_null())
      for (const auto& b : argArray(a, 1)) {
        if (!b.is_number()) throw ArgumentError("argument 2 must be an array of byte values");
        // Drops any fraction and keeps the low eight bits, so 3.9 becomes 3, 256 becomes 0 and -1
        // becomes 255 instead of failing.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::int64_t>(b.get<double>()) & 0xFF));
      }
    return Json(keyAt(argNumber(a, 0), bytes));
  });
  t.add("keyOf", 1, 1, [](const Json& a) { return Json(keyOf(argString(a, 0))); });
  t.add("typeOfId", 1, 1, [](const Json& a) { return Json(typeOfId(argString(a, 0))); });
  t.add("slugSpaceOf", 1, 1, [](const Json& a) { return Json(slugSpaceOf(argString(a, 0))); });
  t.add("isRecordId", 1, 1, [](const Json& a) { return Json(isRecordId(argString(a, 0))); });

  // Names and slugs.
  t.add("normalizeText", 1, 1, [](const Json& a) { return Json(normalizeText(argString(a, 0))); });
  t.add("slugify", 1, 2, [](const Json& a) {
    // Without a second argument, or with null, the limit is 60.
    const int max = a.size() > 1 && !a[1].is_null() ? static_cast<int>(argInt(a, 1)) : 60;
    return Json(slugify(argString(a, 0), max));
  });
  t.add("uniqueSlug", 3, 4, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    // The fourth argument is optional, and uniqueSlug receives an empty text when it is absent.
    return Json(uniqueSlug(*s, argString(a, 1), argString(a, 2), argOptString(a, 3).value_or("")));
  });
  t.add("contentHash", 1, 1, [](const Json& a) { return Json(contentHash(argString(a, 0))); });

  // Values.
  t.add("deepEqual", 2, 2, [](const Json& a) { return Json(deepEqual(arg(a, 0), arg(a, 1))); });
  t.add("dropUndefined", 1, 1, [](const Json& a) { return dropUndefined(argObject(a, 0)); });

  // Facets and view kinds.
  t.add("hasFacet", 2, 2, [](const Json& a) { return Json(hasFacet(argObject(a, 0), facetArg(a, 1))); });
  t.add("facetsOf", 1, 1, [](const Json& a) {
    Json out = Json::array();
    // Facets leave as their names, since the enum values mean nothing to a caller.
    for (Facet f : facetsOf(argObject(a, 0))) out.push_back(facetName(f));
    return out;
  });
  t.add("viewKind", 1, 1, [](const Json& a) { return Json(viewKind(argObject(a, 0))); });
  t.add("noteTitle", 1, 1, [](const Json& a) { return Json(noteTitle(argObject(a, 0))); });
  t.add("noteSlug", 1, 1, [](const Json& a) { return Json(noteSlug(argObject(a, 0))); });
  t.add("isPage", 1, 1, [](const Json& a) { return Json(isPage(argObject(a, 0))); });
  t.add("isPageLike", 1, 1, [](const Json& a) { return Json(isPageLike(argObject(a, 0))); });
  t.add("recordsWithFacet", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    return recordList(recordsWithFacet(*s, facetArg(a, 1)));
  });

  // Display rules.
  t.add("displayTitle", 2, 3, [](const Json& a) {
    // The document is the second argument here, so the record is at 0 and the optional date at 2.
    StatePtr s = stateArg(a, 1);
    return Json(displayTitle(optRecord(a, 0), *s, todayArg(a, 2)));
  });
  t.add("shortName", 1, 1, [](const Json& a) { return Json(shortName(optRecord(a, 0))); });
  t.add("routeOf", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 1);
    return Json(routeOf(optRecord(a, 0), *s));
  });
  t.add("deletableReason", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 1);
    // Null means that no reason was returned; a caller must not mistake it for a failed call.
    return orNull(deletableReason(optRecord(a, 0), *s));
  });

  // The type registry.
  t.add("typeDef", 1, 1, [](const Json& a) {
    // The pointer is null for a type that is not registered, and the caller gets null instead of
    // an error.
    const TypeDef* d = typeDef(argString(a, 0));
    return d ? d->toJson() : Json(nullptr);
  });
  t.add("fieldDef", 2, 2, [](const Json& a) {
    auto d = fieldDef(argString(a, 0), argString(a, 1));
    return d ? *d : Json(nullptr);
  });
  t.add("registryFeatures", 0, 0, [](const Json&) {
    Json out = Json::array();
    // Walks the features in the registry's own order and writes each with its types nested inside,
    // so one call describes the whole registry.
    for (const auto& f : defaultRegistry().features()) {
      Json j = Json::object();
      j["id"] = f->id;
      j["depends"] = f->depends;
      j["vault"] = f->vault;
      Json types = Json::array();
      for (const auto& type : f->types) types.push_back(type.toJson());
      // Moved because the list is not used again; the same goes for j below.
      j["types"] = std::move(types);
      out.push_back(std::move(j));
    }
    return out;
  });
  t.add("relations", 0, 0, [](const Json&) {
    Json out = Json::array();
    for (const auto& r : relations()) out.push_back(r.toJson());
    return out;
  });
  t.add("palette", 0, 0, [](const Json&) {
    Json out = Json::array();
    for (auto c : kPalette) out.push_back(c);
    return out;
  });

  // Folders.
  t.add("folderByRole", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    return orNull(folderByRole(*s, argString(a, 1)));
  });
  t.add("homeFolder", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    return orNull(homeFolder(*s, argString(a, 1)));
  });
  t.add("folderChain", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    Json out = Json::array();
    // The chain holds pointers to folder records, so each is copied while s still keeps the state
    // alive.
    for (const Json* f : folderChain(*s, argString(a, 1))) out.push_back(*f);
    return out;
  });
  t.add("folderPath", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    return Json(folderPath(*s, argString(a, 1)));
  });
  t.add("folderChildren", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    // The second argument must be present but may be null, which is passed on as an empty folder
    // id.
    return recordList(folderChildren(*s, argOptString(a, 1).value_or("")));
  });

  // Resolution and links.
  t.add("resolve", 2, 2, [](const Json& a) {
    // Text that resolves to nothing gives null, as it does in resolveId and itemByNoteSlug below.
    StatePtr s = stateArg(a, 0);
    return orNull(resolve(*s, argString(a, 1)));
  });
  t.add("resolveId", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    return orNull(resolveId(*s, argString(a, 1)));
  });
  t.add("itemByNoteSlug", 2, 2, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    return orNull(itemByNoteSlug(*s, argString(a, 1)));
  });
  t.add("inboundLinks", 1, 1, [](const Json& a) {
    StatePtr s = stateArg(a, 0);
    // The answer is an object keyed by the target of the links, each key holding a list. A target
    // that inboundLinks does not return has no key at all, so callers must allow for a missing
    // one.
    Json out = Json::object();
    for (const auto& [target, links] : inboundLinks(*s)) {
      Json list = Json::array();
      for (const auto& l : links) list.push_back(l.toJson());
      out[target] = std::move(list);
    }
    return out;
  });
}

}  // namespace sarn::bindings

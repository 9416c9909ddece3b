/*
 * Holds the fixed table of which field of which record type points at which types, and turns those
 * links round. relationTargets reads the identifiers that one record holds for one table row.
 * inboundLinks runs every matching row over every record of the state and files each hit under the
 * record it points at. The result is memoised on the state, so the full walk is made once and
 * later calls read the stored index.
 */
#include "records/relations.h"

#include <unordered_set>

#include "records/facets.h"
#include "records/resolve.h"

namespace sarn {

Json Relation::toJson() const {
  Json j = Json::object();
  j["key"] = key;
  j["from"] = from;
  j["field"] = field;
  j["to"] = to;
  j["list"] = list;
  j["section"] = section;
  return j;
}

Json InboundLink::toJson() const {
  Json j = Json::object();
  j["from"] = from;
  j["rel"] = rel;
  j["field"] = field;
  return j;
}

const std::vector<Relation>& relations() {
  static const std::vector<Relation> table = [] {
    const std::vector<std::string> anything{"item", "topic", "person", "org", "place",
                                            "project", "invoice", "bill", "stay"};
    // Each row is filled by position: key, from, field, to, list, section. The key is a name and
    // may differ from the field, as in "item.people", which reads "links.people"; only the field
    // decides where relationTargets looks.
    return std::vector<Relation>{
        {"person.org", "person", "org", {"org"}, false, "people"},
        {"project.client", "project", "client", {"org"}, false, "projects"},
        {"invoice.billTo", "invoice", "billTo", {"person", "org"}, false, "invoices"},
        {"invoice.project", "invoice", "project", {"project"}, false, "invoices"},
        {"invoice.place", "invoice", "place", {"place"}, false, "money"},
        {"invoice.stay", "invoice", "stay", {"stay"}, false, "invoices"},
        {"bill.place", "bill", "place", {"place"}, false, "bills"},
        {"bill.issuer", "bill", "issuer", {"org"}, false, "linked"},
        {"bill.shares.person", "bill", "shares.person", {"person"}, true, "money"},
        {"stay.place", "stay", "place", {"place"}, false, "stays"},
        {"stay.guest", "stay", "guest", {"person"}, false, "stays"},
        {"stay.guests", "stay", "guests", {"person"}, true, "stays"},
        {"stay.billedTo", "stay", "billedTo", {"person", "org"}, false, "linked"},
        {"item.people", "item", "links.people", {"person"}, true, "todos"},
        {"item.project", "item", "links.project", {"project"}, false, "todos"},
        {"item.place", "item", "links.place", {"place"}, false, "todos"},
        {"item.about", "item", "links.about", anything, false, "todos"},
        {"org.related", "org", "related", {"org"}, false, "linked"},
        {"topic.sources", "topic", "sources", anything, true, "linked"},
    };
  }();
  return table;
}

namespace {
// Appends to what is already in `out`, so several list entries can gather into one result. Arrays
// inside an array are not entered.
void collect(const Json& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    out.push_back(value.get<std::string>());
  } else if (value.is_array()) {
    for (const auto& v : value)
      if (v.is_string()) out.push_back(v.get<std::string>());
  }
}

const Json* member(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::vector<std::string> relationTargets(const Json& record, const Relation& relation) {
  std::vector<std::string> out;
  // The field splits at its first dot: "shares.person" gives the outer name "shares" and the inner
  // name "person". A field without a dot is read straight from the record.
  const size_t dot = relation.field.find('.');
  if (dot == std::string::npos) {
    if (const Json* v = member(record, relation.field)) collect(*v, out);
    return out;
  }
  const std::string outer = relation.field.substr(0, dot);
  const std::string inner = relation.field.substr(dot + 1);
  const Json* container = member(record, outer);
  if (!container) return out;
  if (outer == "links") {
    if (const Json* v = member(*container, inner)) collect(*v, out);
  } else if (container->is_array()) {
    // A bill with shares [{person: p1}, {person: p2}] gives p1, p2. Entries that are not objects
    // drop out because `member` returns nullptr for them.
    for (const auto& entry : *container)
      if (const Json* v = member(entry, inner)) collect(*v, out);
  } else if (const Json* v = member(*container, inner)) {
    collect(*v, out);
  }
  return out;
}

const InboundIndex& inboundLinks(const VaultState& state) {
  return state.memo<InboundIndex>("records.inboundLinks", [&state] {
    InboundIndex index;
    for (const auto& [id, rec] : state.recs()) {
      const std::string type = typeOf(*rec);
      for (const auto& relation : relations()) {
        if (relation.from != type) continue;
        // Fresh for each relation, so a stay naming p1 in both `guest` and `guests` gives p1 two
        // links, one per relation.
        std::unordered_set<std::string> counted;
        for (const auto& target : relationTargets(*rec, relation)) {
          const auto resolved = resolveId(state, target);
          // A target that resolves to no record keeps its raw identifier, so links to absent
          // records are indexed too.
          const std::string to = resolved ? *resolved : target;
          // The check must come after resolving: a list holding both a record's former and present
          // identifier would otherwise count twice.
          if (!counted.insert(to).second) continue;
          index[to].push_back({id, relation.key, relation.field});
        }
      }
    }
    return index;
  });
}

}  // namespace sarn

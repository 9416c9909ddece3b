#pragma once
// The fields that point at other records, and who links to whom.
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "json/json.h"
#include "vault/state.h"

namespace sarn {

struct Relation {
  std::string key;                // "person.org"
  std::string from;               // the source type
  std::string field;              // a field, "links.{name}" or "{list}.{member}"
  std::vector<std::string> to;    // the allowed target types
  bool list = false;              // whether the field holds a list
  std::string section;            // the section it is shown under

  Json toJson() const;
};

// The relation table, in its fixed order.
const std::vector<Relation>& relations();

// The identifiers a relation's field names in a record (a single value counts
// as a list of one; non-strings are ignored).
std::vector<std::string> relationTargets(const Json& record, const Relation& relation);

struct InboundLink {
  std::string from;   // the linking record
  std::string rel;    // the relation key
  std::string field;  // the relation's field
  Json toJson() const;
};

using InboundIndex = tsl::ordered_map<std::string, std::vector<InboundLink>>;

// Target identifier (resolved through former identifiers) → the links that
// point at it, in vault order, one per source record and relation (memoised).
const InboundIndex& inboundLinks(const VaultState& state);

}  // namespace sarn

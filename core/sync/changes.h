#pragma once
// Field changes: the unit that devices exchange. One field is a record
// identifier and a top-level key of that record; two keys are not record
// fields:
//   "*"      the record's presence: true when it exists, false once removed;
//   "~body"  the record's body text.
// A change without a value unsets the field. Creating a record is its
// presence (true) and every field it holds, all under one stamp; removing it
// is its presence (false) alone, so the removal is itself a stamped field and
// an older edit never brings the record back.
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "sync/clock.h"

namespace sarn::sync {

inline constexpr const char* kPresence = "*";
inline constexpr const char* kBody = "~body";

struct FieldChange {
  std::string id;
  std::string key;
  std::optional<Json> value;  // nothing: the field is unset
  Stamp at;

  // {id, key, v?, at}
  Json toJson() const;
  // Throws std::invalid_argument naming what is wrong.
  static FieldChange fromJson(const Json& j);
  bool operator==(const FieldChange&) const = default;
};

Json toJson(const std::vector<FieldChange>& changes);
std::vector<FieldChange> changesFromJson(const Json& list);

// The stamped field changes of an op result ({changes: [{kind, id, before,
// after}]}): every change of the result gets one stamp from `clock` at `now`.
// `applied` are the changes a sync.apply request carried: fields whose new
// value is the one a change of `applied` set keep that change's stamp and are
// left out, so only what the op's own repairs wrote is stamped anew. Nothing
// (and no tick) when the result changed nothing.
std::vector<FieldChange> syncChangesOf(const Json& result, Clock& clock, std::int64_t now,
                                       const std::vector<FieldChange>& applied = {});

}  // namespace sarn::sync

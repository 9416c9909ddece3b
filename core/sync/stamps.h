#pragma once
// The stamps a vault keeps so that another device's change can be weighed
// against the value it already holds: for every record the stamp of its
// presence, the stamp of every field, and the changes held back for a record
// that does not exist here (yet): a field edit that arrived before the
// record's creation, or after its removal by a change not seen yet by the
// editing device.
//
// Kept beside the vault document, not inside it (at 18823 entries it is
// about a megabyte of JSON, which the document's bounds have no room for):
// the store keeps it as a value of its own and writes it with the vault. It
// holds nothing the logs do not: lost, it is rebuilt by merging every log
// (this device's own included) into the vault with an empty table.
//
// JSON: {"{id}": {"p": ["{stamp}", true|false]?, "f": {"{key}": "{stamp}"}?, "h": [change …]?}}
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "sync/changes.h"

namespace sarn::sync {

struct RecordStamps {
  std::optional<Stamp> presence;  // the stamp of the latest create or removal
  bool present = true;            // its value
  // Fields written after the creation; a field not listed carries the
  // creation's stamp (so a record never edited since costs one stamp).
  std::map<std::string, Stamp> fields;
  std::map<std::string, FieldChange> held;  // by key, the latest of each

  bool empty() const { return !presence && fields.empty() && held.empty(); }
};

class StampTable {
 public:
  const RecordStamps* find(const std::string& id) const;
  RecordStamps& at(const std::string& id) { return records_[id]; }
  const std::map<std::string, RecordStamps>& records() const { return records_; }

  // The stamp the field's current value carries (its own, else its
  // record's creation), or nothing.
  std::optional<Stamp> fieldStamp(const std::string& id, const std::string& key) const;

  // Takes in this device's own changes (always later than anything it holds).
  void recordOwn(const std::vector<FieldChange>& changes);

  // Replaces the records `part` holds with its own (a plan of planMergeOver).
  void take(StampTable part);

  Json toJson() const;
  // JSON.stringify(toJson()), written straight from the table.
  std::string toText() const;
  // Throws std::invalid_argument on a bad shape.
  static StampTable fromJson(const Json& j);

 private:
  std::map<std::string, RecordStamps> records_;
};

}  // namespace sarn::sync

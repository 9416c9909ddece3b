/*
 * Keeps, for each record id, the stamps that tell which change is the latest, and converts the
 * table to and from JSON. A record has a presence stamp with its flag, stamps for single fields,
 * and held changes. A field without its own stamp counts as written with the presence, and
 * recording and lookup both rest on that. This device's changes come in through recordOwn, merged
 * records through take.
 */
#include "sync/stamps.h"

#include <stdexcept>

namespace sarn::sync {

// The result points into the table and is null for an unknown id.
const RecordStamps* StampTable::find(const std::string& id) const {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : &it->second;
}

// Falls back to the presence stamp. For a record created at A whose number was changed at B,
// "number" gives B and any other key gives A. Without either stamp the result is empty.
std::optional<Stamp> StampTable::fieldStamp(const std::string& id, const std::string& key) const {
  const RecordStamps* r = find(id);
  if (!r) return std::nullopt;
  auto it = r->fields.find(key);
  if (it != r->fields.end()) return it->second;
  return r->presence;
}

void StampTable::recordOwn(const std::vector<FieldChange>& changes) {
  for (const auto& c : changes) {
    // Fields written with the creation's own stamp are skipped by the check below too, because it
    // asks for a strictly later one. They need no entry, as fieldStamp answers with the presence.
    RecordStamps& r = records_[c.id];
    // A change the table holds already, or one older than what it holds (a
    // change of this device read again from its log after a merge was kept),
    // leaves the table as it is: taking in a suffix again changes nothing.
    if (r.presence && !(*r.presence < c.at)) continue;
    if (c.key == kPresence) {
      r.presence = c.at;
      // A presence change without a value counts as a removal.
      r.present = c.value && c.value->get<bool>();
      r.held.clear();
      r.fields.clear();  // a creation's fields carry its stamp; a removal ends them
    } else {
      auto it = r.fields.find(c.key);
      if (it == r.fields.end()) r.fields.emplace(c.key, c.at);
      else if (it->second < c.at) it->second = c.at;
    }
  }
}

// Replaces whole records and does not combine their fields, so each record in `part` must be
// complete. Records it does not name stay as they are.
void StampTable::take(StampTable part) {
  for (auto& [id, r] : part.records_) records_[id] = std::move(r);
}

// Writes "p" for the presence stamp and flag, "f" for stamps by field and "h" for held changes,
// leaving out whichever is empty. toText and fromJson must keep to the same shape.
Json StampTable::toJson() const {
  Json j = Json::object();
  for (const auto& [id, r] : records_) {
    if (r.empty()) continue;
    Json e = Json::object();
    if (r.presence) e["p"] = Json::array({r.presence->text(), r.present});
    if (!r.fields.empty()) {
      Json f = Json::object();
      for (const auto& [key, at] : r.fields) f[key] = at.text();
      e["f"] = std::move(f);
    }
    if (!r.held.empty()) {
      Json h = Json::array();
      for (const auto& [key, c] : r.held) h.push_back(c.toJson());
      e["h"] = std::move(h);
    }
    // Identifiers are unique here: append without the object's linear lookup.
    j.get_ref<Json::object_t&>().emplace_back(id, std::move(e));
  }
  return j;
}

// Builds the text directly, without a JSON tree for the whole table; only held changes pass
// through one.
std::string StampTable::toText() const {
  std::string out;
  out.reserve(records_.size() * 64);
  out += '{';
  bool first = true;
  for (const auto& [id, r] : records_) {
    if (r.empty()) continue;
    if (!first) out += ',';
    // Cleared after the empty check, so a skipped record leaves no stray comma.
    first = false;
    appendQuoted(out, id);
    out += ":{";
    // Tells whether an earlier section was written and a comma is due. The last section need not
    // set it.
    bool part = false;
    if (r.presence) {
      out += "\"p\":[\"";
      out += r.presence->text();
      out += r.present ? "\",true]" : "\",false]";
      part = true;
    }
    if (!r.fields.empty()) {
      if (part) out += ',';
      out += "\"f\":{";
      bool firstField = true;
      for (const auto& [key, at] : r.fields) {
        if (!firstField) out += ',';
        firstField = false;
        appendQuoted(out, key);
        out += ":\"";
        out += at.text();
        out += '"';
      }
      out += '}';
      part = true;
    }
    if (!r.held.empty()) {
      if (part) out += ',';
      out += "\"h\":[";
      bool firstHeld = true;
      for (const auto& [key, c] : r.held) {
        if (!firstHeld) out += ',';
        firstHeld = false;
        appendJson(out, c.toJson());
      }
      out += ']';
    }
    out += '}';
  }
  out += '}';
  return out;
}

// Throws on the first malformed stamp or section it checks, so the caller never gets a half-filled
// table. Missing sections are fine, since the writers omit empty ones.
StampTable StampTable::fromJson(const Json& j) {
  if (!j.is_object()) throw std::invalid_argument("stamps must be an object");
  StampTable t;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Json& e = *it;
    if (!e.is_object()) throw std::invalid_argument("bad stamps of " + it.key());
    RecordStamps r;
    if (auto p = e.find("p"); p != e.end()) {
      if (!p->is_array() || p->size() != 2 || !(*p)[0].is_string() || !(*p)[1].is_boolean())
        throw std::invalid_argument("bad presence stamp of " + it.key());
      r.presence = Stamp::parse((*p)[0].get<std::string>());
      if (!r.presence) throw std::invalid_argument("bad presence stamp of " + it.key());
      r.present = (*p)[1].get<bool>();
    }
    if (auto f = e.find("f"); f != e.end()) {
      if (!f->is_object()) throw std::invalid_argument("bad field stamps of " + it.key());
      for (auto fi = f->begin(); fi != f->end(); ++fi) {
        // A value that is not a string and a text that does not parse both end up empty and are
        // refused together.
        auto s = fi->is_string() ? Stamp::parse(fi->get<std::string>()) : std::nullopt;
        if (!s) throw std::invalid_argument("bad field stamp of " + it.key());
        r.fields.emplace(fi.key(), *s);
      }
    }
    if (auto h = e.find("h"); h != e.end()) {
      if (!h->is_array()) throw std::invalid_argument("bad held changes of " + it.key());
      for (const auto& c : *h) {
        FieldChange fc = FieldChange::fromJson(c);
        // The array stores no separate keys: each change brings its own, and a repeated key keeps
        // the last change.
        r.held[fc.key] = fc;
      }
    }
    t.records_.emplace(it.key(), std::move(r));
  }
  return t;
}

}  // namespace sarn::sync

/*
 * Builds the lookup tables for the capture grammar from the records of a vault state and keeps
 * them in that state's memo. Tags and handles pass through index, which settles clashes between
 * equal keys; people are filtered and added with normalised keys for matching.
 */
#include "text/capture_lookups.h"

#include "records/slug.h"
#include "text/textutil.h"

namespace sarn {

namespace {

std::string stringField(const Json& rec, const char* key) {
  auto it = rec.find(key);
  return it != rec.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null, false, zero and the empty string count as unset, as in JavaScript; arrays and objects
// count as set, even when empty.
bool truthy(const Json& rec, const char* key) {
  auto it = rec.find(key);
  if (it == rec.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string()) return !it->get<std::string>().empty();
  if (it->is_number()) return it->get<double>() != 0;
  return true;
}

void index(std::unordered_map<std::string, CaptureLookups::Named>& into,
           std::unordered_map<std::string, std::string>& createdOf, const Json& rec,
           const char* field) {
  const std::string value = stringField(rec, field);
  if (value.empty()) return;
  const std::string key = textutil::lower(value);
  const std::string id = stringField(rec, "id");
  const std::string created = stringField(rec, "created");
  auto it = into.find(key);
  if (it != into.end()) {
    const std::string& have = createdOf[key];
    // Creation stamps compare as text, so a record without one sorts first and wins. Both maps are
    // written together below, which keeps this stamp in step with the stored entry.
    if (have < created || (have == created && it->second.id <= id)) return;
  }
  into[key] = {id, value};
  createdOf[key] = created;
}

}  // namespace

std::string personDisplayName(const std::string& title) {
  const std::string trimmed(textutil::trim(title));
  const auto words = textutil::tokenize(trimmed);
  // "Family" matches inside a longer word too. "Ana Novak" gives "Ana"; "Ana & Bor" stays whole.
  if (words.size() < 2 || trimmed.find('&') != std::string::npos ||
      textutil::lower(trimmed).find("family") != std::string::npos)
    return trimmed;
  return words.front().text;
}

const CaptureLookups& captureLookups(const VaultState& state) {
  return state.memo<CaptureLookups>("text.captureLookups", [&state] {
    CaptureLookups out;
    std::unordered_map<std::string, std::string> tagCreated;
    std::unordered_map<std::string, std::string> handleCreated;
    // Projects and places share one map, so a place can lose its tag to an older project.
    for (const char* type : {"project", "place"})
      for (const RecordPtr& rec : recordsOfType(state, type))
        index(out.tags, tagCreated, *rec, "tag");
    for (const char* type : {"person", "org"})
      for (const RecordPtr& rec : recordsOfType(state, type))
        index(out.handles, handleCreated, *rec, "handle");
    for (const RecordPtr& rec : recordsOfType(state, "person")) {
      // Skipped people keep their handles in the map above; they just are not suggested.
      if (truthy(*rec, "archived") || truthy(*rec, "isYou")) continue;
      CaptureLookups::Candidate c;
      c.id = stringField(*rec, "id");
      c.name = personDisplayName(stringField(*rec, "title"));
      c.handle = stringField(*rec, "handle");
      c.nameKey = normalizeText(c.name);
      c.handleKey = normalizeText(c.handle);
      out.people.push_back(std::move(c));
    }
    return out;
  });
}

}  // namespace sarn

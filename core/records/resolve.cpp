/*
 * Looks records up by live identifier, by former identifier and by note slug. The live lookup goes
 * to the state itself; the other two read one alias index, built in a single pass over the records
 * and memoised on the state.
 */
#include "records/resolve.h"

#include <unordered_map>

#include "records/facets.h"

namespace sarn {
namespace {

// Built once per state: former identifiers that are not themselves live
// records, and the note slugs of items with a body (first claim wins).
struct AliasIndex {
  std::unordered_map<std::string, RecordPtr> formerIds;
  std::unordered_map<std::string, RecordPtr> noteSlugs;
};

const AliasIndex& aliasIndex(const VaultState& state) {
  return state.memo<AliasIndex>("records.aliasIndex", [&state] {
    AliasIndex index;
    for (const auto& [id, rec] : state.recs()) {
      const auto ids = rec->find("ids");
      if (ids != rec->end() && ids->is_array()) {
        for (const auto& former : *ids) {
          if (!former.is_string()) continue;
          const std::string& f = former.get_ref<const std::string&>();
          // `emplace` leaves an existing entry alone, so when two records list the same former
          // identifier, the earlier in the state's order keeps it.
          if (!state.record(f)) index.formerIds.emplace(f, rec);
        }
      }
      if (hasFacet(*rec, Facet::Body)) {
        std::string slug = noteSlug(*rec);
        if (!slug.empty()) index.noteSlugs.emplace(std::move(slug), rec);
      }
    }
    return index;
  });
}

}  // namespace

// The live record is tried first, so the alias index is only built once an identifier misses.
const Json* resolve(const VaultState& state, std::string_view idOrAlias) {
  if (const Json* rec = state.record(idOrAlias)) return rec;
  const auto& former = aliasIndex(state).formerIds;
  const auto it = former.find(std::string(idOrAlias));
  return it == former.end() ? nullptr : it->second.get();
}

std::optional<std::string> resolveId(const VaultState& state, std::string_view idOrAlias) {
  const Json* rec = resolve(state, idOrAlias);
  if (!rec) return std::nullopt;
  // Gives the record's own `id`, so a former identifier comes back as the present one.
  return stringField(*rec, "id");
}

const Json* itemByNoteSlug(const VaultState& state, std::string_view slug) {
  const auto& slugs = aliasIndex(state).noteSlugs;
  const auto it = slugs.find(std::string(slug));
  return it == slugs.end() ? nullptr : it->second.get();
}

}  // namespace sarn

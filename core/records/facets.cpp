/*
 * Reads facets and titles out of loosely shaped JSON records, treating a missing or wrongly typed
 * member as empty instead of failing. hasFacet is the base test: the facet lists, the view kind
 * and page-likeness build on it, and it uses facetName as the member key in the record.
 * recordsWithFacet runs the same test over the items of a state once and keeps the result in that
 * state's memo.
 */
#include "records/facets.h"

namespace sarn {

std::string_view facetName(Facet facet) {
  switch (facet) {
    case Facet::Task: return "task";
    case Facet::Time: return "time";
    case Facet::Body: return "body";
    case Facet::Links: return "links";
    case Facet::Reminders: return "reminders";
  }
  // Reached only by a value outside the enum.
  return "";
}

std::optional<Facet> facetFromName(std::string_view name) {
  for (Facet f : kFacets)
    if (facetName(f) == name) return f;
  return std::nullopt;
}

std::string typeOf(const Json& record) { return stringField(record, "type"); }

std::string stringField(const Json& record, std::string_view key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasFacet(const Json& record, Facet facet) {
  if (!record.is_object() || typeOf(record) != "item") return false;
  const auto it = record.find(facetName(facet));
  // The facet name doubles as the record's member name, so renaming one in facetName changes which
  // stored data is found.
  if (it == record.end() || it->is_null() || it->is_discarded()) return false;
  // Only an empty list counts as absent. An empty object still counts, so an item with "body": {}
  // has the body facet.
  return !it->is_array() || !it->empty();
}

std::vector<Facet> facetsOf(const Json& record) {
  std::vector<Facet> out;
  for (Facet f : kFacets)
    if (hasFacet(record, f)) out.push_back(f);
  return out;
}

// Links are left out on purpose of the test: an item carrying nothing but links gives false.
bool hasLivingFacet(const Json& record) {
  return hasFacet(record, Facet::Body) || hasFacet(record, Facet::Task) || hasFacet(record, Facet::Time) ||
         hasFacet(record, Facet::Reminders);
}

std::string viewKind(const Json& record) {
  if (hasFacet(record, Facet::Body)) return "note";
  if (hasFacet(record, Facet::Task)) return "todo";
  if (hasFacet(record, Facet::Time)) return "event";
  return typeOf(record);
}

namespace {
std::string bodyString(const Json& record, std::string_view key) {
  // A record that is not an object yields its own end iterator, so the check below covers that
  // case and a missing body alike.
  const auto body = record.is_object() ? record.find("body") : record.end();
  return body != record.end() && body->is_object() ? stringField(*body, key) : std::string();
}
}  // namespace

std::string noteTitle(const Json& record) {
  std::string title = bodyString(record, "title");
  return title.empty() ? stringField(record, "title") : title;
}

std::string noteSlug(const Json& record) {
  std::string slug = bodyString(record, "slug");
  return slug.empty() ? stringField(record, "slug") : slug;
}

bool isPageType(std::string_view type) {
  return type == "note" || type == "topic" || type == "person" || type == "org" || type == "place" ||
         type == "project";
}

bool isPage(const Json& record) { return isPageType(typeOf(record)); }

// An item with a body has type "item", so isPage alone would miss it even though viewKind calls it
// a "note".
bool isPageLike(const Json& record) { return isPage(record) || hasFacet(record, Facet::Body); }

const std::vector<RecordPtr>& recordsWithFacet(const VaultState& state, Facet facet) {
  using ByFacet = std::array<std::vector<RecordPtr>, kFacets.size()>;
  const ByFacet& byFacet = state.memo<ByFacet>("records.withFacet", [&state] {
    ByFacet out;
    for (const auto& rec : recordsOfType(state, "item"))
      for (Facet f : kFacets)
        if (hasFacet(*rec, f)) out[static_cast<size_t>(f)].push_back(rec);
    return out;
  });
  return byFacet[static_cast<size_t>(facet)];
}

}  // namespace sarn

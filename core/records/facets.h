#pragma once
// The item family: todos, events and notes are records of type `item`
// carrying facets. Page types and page-likeness.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn {

enum class Facet { Task, Time, Body, Links, Reminders };

// In their fixed order.
inline constexpr std::array<Facet, 5> kFacets{Facet::Task, Facet::Time, Facet::Body, Facet::Links,
                                              Facet::Reminders};

std::string_view facetName(Facet facet);
std::optional<Facet> facetFromName(std::string_view name);

// True only for items whose facet field is present (not null) and, for a
// list, non-empty.
bool hasFacet(const Json& record, Facet facet);

// The facets an item has, in order.
std::vector<Facet> facetsOf(const Json& record);

// Whether the record keeps one of the living facets (body, task, time, reminders).
bool hasLivingFacet(const Json& record);

// `note` with a body, else `todo` with a task, else `event` with a time, else the type.
std::string viewKind(const Json& record);

// `body.title` if set, else `title`, else empty.
std::string noteTitle(const Json& record);
// `body.slug` if set, else `slug`.
std::string noteSlug(const Json& record);

bool isPageType(std::string_view type);
// A record of a page type.
bool isPage(const Json& record);
// A page, or an item with a body.
bool isPageLike(const Json& record);

// The items having the facet, in vault order (memoised per state).
const std::vector<RecordPtr>& recordsWithFacet(const VaultState& state, Facet facet);

// The record's `type`, or empty.
std::string typeOf(const Json& record);

// A string member, or empty when missing or not a string.
std::string stringField(const Json& record, std::string_view key);

}  // namespace sarn

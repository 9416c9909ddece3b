// The product's features and the record types they contribute.
#include <map>

#include "records/display.h"
#include "records/facets.h"
#include "records/ids.h"
#include "records/folders.h"
#include "records/registry.h"
#include "unicode/text_services.h"

namespace sarn {
namespace {

const char* const kOutsideEvent = "Events from Google Calendar are changed there.";
const char* const kOutsideEventWithParts =
    "Events from Google Calendar are changed there. Remove the todo or the note on its own.";

std::string keyOfRecord(const Json& rec) { return keyOf(stringField(rec, "id")); }

// The date part of a local date-time.
std::string datePart(const std::string& dateTime) { return dateTime.substr(0, 10); }

// Items keep their start inside the "time" object, while event records have it at the top level,
// so the nested one is tried first. A start of "2025-03-09T14:30" gives "2025-03-09".
std::string startDate(const Json& rec) {
  const auto time = rec.find("time");
  if (time != rec.end() && time->is_object()) return datePart(stringField(*time, "start"));
  return datePart(stringField(rec, "start"));
}

// Shared by items and events: it opens the calendar on the start day, with the record's sheet on
// top, as in "#/calendar/day/2025-03-09?sheet=event/" followed by the key.
std::string dayRoute(const Json& rec) {
  return "#/calendar/day/" + startDate(rec) + "?sheet=event/" + keyOfRecord(rec);
}

// Takes the object that holds "source", which is the "time" object for an item but the record
// itself for an event. Any source other than this one literal counts as outside.
bool fromOutsideCalendar(const Json& sourceHolder) { return stringField(sourceHolder, "source") != "orra"; }

// Fills in only what the types have in common. Route, title and the deletion rule are set by the
// caller afterwards where a type needs them.
TypeDef entry(const char* type, TypeKind kind, const char* label, const char* plural, const char* icon,
              const char* nav, int searchRank) {
  TypeDef t;
  t.type = type;
  t.kind = kind;
  t.label = label;
  t.plural = plural;
  t.icon = icon;
  t.nav = nav;
  t.searchRank = searchRank;
  return t;
}

TypeDef page(const char* type, const char* label, const char* plural, const char* icon, const char* nav,
             int searchRank, const char* tree, const char* homeRole, const char* routePrefix) {
  TypeDef t = entry(type, TypeKind::Page, label, plural, icon, nav, searchRank);
  t.tree = tree;
  t.homeRole = homeRole;
  // Copied into a string that the lambda owns, so the route doesn't depend on the lifetime of the
  // pointer passed in. Page routes use the slug, where the other record types use the key from the
  // id.
  const std::string prefix = routePrefix;
  t.route = [prefix](const Json& rec, const VaultState&) { return prefix + stringField(rec, "slug"); };
  return t;
}

std::string constant(const char* text) { return text; }


Feature kernel() {
  Feature f{"kernel", {}, "settings", {}, Json::array(), {}};

  TypeDef item = entry("item", TypeKind::Record, "Item", "Items", "check", "todos", 7);
  item.route = [](const Json& rec, const VaultState&) -> std::string {
    if (hasFacet(rec, Facet::Body)) return "#/notes/" + noteSlug(rec);
    if (hasFacet(rec, Facet::Task)) return "#/todos/" + keyOfRecord(rec);
    if (hasFacet(rec, Facet::Time)) return dayRoute(rec);
    return "#/inbox";
  };
  // For the deletion rules, nullopt means the record may be deleted, and a text is the reason it
  // can't be.
  item.deletable = [](const Json& rec, const VaultState&) -> Reason {
    // The facet test has to come first, because at() throws when the "time" key is missing.
    if (!hasFacet(rec, Facet::Time) || !fromOutsideCalendar(rec.at("time"))) return std::nullopt;
    if (hasFacet(rec, Facet::Task) || hasFacet(rec, Facet::Body)) return constant(kOutsideEventWithParts);
    return constant(kOutsideEvent);
  };
  f.types.push_back(std::move(item));

  TypeDef folder = entry("folder", TypeKind::System, "Folder", "Folders", "folder", "notes", 11);
  folder.context = "never";
  folder.route = [](const Json& rec, const VaultState&) {
    // The tree is part of the path: a folder in the "notes" tree gets "#/notes/f/" followed by its
    // key.
    return "#/" + stringField(rec, "tree") + "/f/" + keyOfRecord(rec);
  };
  folder.deletable = [](const Json& rec, const VaultState& state) -> Reason {
    // A lock is reported ahead of any owner, so a folder that is both locked and bound shows the
    // lock's reason.
    if (auto locked = lockedFolderReason(rec)) return locked;
    const std::string bind = stringField(rec, "bind");
    if (bind.empty()) return std::nullopt;
    // `bind` holds the id of the record the folder belongs to. While that record exists the folder
    // can't be deleted alone, and the text names the owner and its type in lower case, such as
    // "Delete the person instead."
    const Json* owner = state.record(bind);
    if (!owner) return std::nullopt;  // the owner is gone: the folder may go too
    return "Belongs to " + displayTitle(owner, state, "") + ". Delete the " +
           unicode::toLower(typeLabel(typeOf(*owner))) + " instead.";
  };
  f.types.push_back(std::move(folder));

  TypeDef proposal = entry("proposal", TypeKind::System, "Proposed change", "Proposed changes", "upload", "inbox", -1);
  proposal.context = "never";
  proposal.route = [](const Json& rec, const VaultState&) { return "#/inbox?sheet=approve/" + keyOfRecord(rec); };
  // Proposals are created with a null title, so the summary stands in for it.
  proposal.title = [](const Json& rec, const VaultState&, std::string_view) { return stringField(rec, "summary"); };
  f.types.push_back(std::move(proposal));

  TypeDef mark = entry("mark", TypeKind::System, "Mark", "Marks", "flag", "inbox", -1);
  mark.context = "never";
  mark.route = [](const Json&, const VaultState&) { return constant("#/inbox"); };
  mark.title = [](const Json& rec, const VaultState&, std::string_view) { return stringField(rec, "rowKey"); };
  f.types.push_back(std::move(mark));

  TypeDef settings = entry("settings", TypeKind::System, "Settings", "Settings", "settings", "settings", -1);
  settings.context = "never";
  settings.route = [](const Json&, const VaultState&) { return constant("#/settings"); };
  settings.title = [](const Json&, const VaultState&, std::string_view) { return constant("Settings"); };
  // Refuses whatever the record contains.
  settings.deletable = [](const Json&, const VaultState&) -> Reason { return constant("Settings can't be deleted."); };
  f.types.push_back(std::move(settings));
  return f;
}

// The display title comes from the "text" field. The route has the same form as that of an item
// with a task facet, so both kinds open in the same place.
Feature todos() {
  Feature f{"todos", {}, "todos", {}, Json::array(), {}};
  TypeDef todo = entry("todo", TypeKind::Record, "Todo", "Todos", "check", "todos", 7);
  todo.route = [](const Json& rec, const VaultState&) { return "#/todos/" + keyOfRecord(rec); };
  todo.title = [](const Json& rec, const VaultState&, std::string_view) { return stringField(rec, "text"); };
  f.types.push_back(std::move(todo));
  return f;
}

Feature calendar() {
  Feature f{"calendar", {"todos"}, "calendar", {}, Json::array(), {}};
  TypeDef event = entry("event", TypeKind::Record, "Event", "Events", "calendar", "calendar", 10);
  event.route = [](const Json& rec, const VaultState&) { return dayRoute(rec); };
  event.deletable = [](const Json& rec, const VaultState&) -> Reason {
    // The record itself is passed because an event has its source at the top level. Facets aren't
    // considered here, so one message is enough.
    if (!fromOutsideCalendar(rec)) return std::nullopt;
    return constant(kOutsideEvent);
  };
  f.types.push_back(std::move(event));
  return f;
}

Feature people() {
  Feature f{"people", {}, "people", {}, Json::array(), {}};
  TypeDef person = page("person", "Person", "People", "user", "people", 0, "wiki", "people", "#/people/");
  person.deletable = [](const Json& rec, const VaultState&) -> Reason {
    const auto isYou = rec.find("isYou");
    // Only a real boolean true protects the record. The type is tested before get<bool>(), which
    // would throw on another kind of value.
    if (isYou != rec.end() && isYou->is_boolean() && isYou->get<bool>())
      return constant("This is you. It can't be deleted.");
    return std::nullopt;
  };
  f.types.push_back(std::move(person));
  // Organizations share the route prefix of people, so the path alone doesn't tell the two types
  // apart.
  f.types.push_back(page("org", "Organization", "Organizations", "building", "people", 3, "wiki", "orgs", "#/people/"));
  return f;
}

Feature timeFeature() {
  Feature f{"time", {"todos"}, "time", {}, Json::array(), {}};
  TypeDef entryType = entry("timeentry", TypeKind::Record, "Time entry", "Time entries", "timer", "time", 11);
  entryType.context = "never";
  entryType.route = [](const Json& rec, const VaultState&) {
    // The key goes into a separate `id` parameter here, not after a slash as in the event and
    // proposal sheets.
    return "#/time?sheet=timeentry&id=" + keyOfRecord(rec);
  };
  f.types.push_back(std::move(entryType));
  return f;
}

Registry buildDefault() {
  Registry r;
  registerFeature(r, kernel());
  registerFeature(r, Feature{"inbox", {"todos"}, "inbox", {}, Json::array(), {}});
  registerFeature(r, todos());
  registerFeature(r, calendar());
  registerFeature(r, Feature{"notes", {}, "notes",
                             {page("note", "Note", "Notes", "note", "notes", 6, "notes", "inbox", "#/notes/")},
                             Json::array(), {}});
  registerFeature(r, Feature{"wiki", {"notes"}, "wiki",
                             {page("topic", "Wiki page", "Wiki pages", "file", "wiki", 5, "wiki", "topics", "#/wiki/")},
                             Json::array(), {}});
  registerFeature(r, people());
  registerFeature(r, Feature{"projects", {}, "projects",
                             {page("project", "Project", "Projects", "box", "wiki", 1, "wiki", "wiki-projects",
                                   "#/projects/")},
                             Json::array(), {}});
  registerFeature(r, Feature{"real-estate", {}, "real-estate",
                             {page("place", "Place", "Places", "house", "places", 2, "wiki", "wiki-places",
                                   "#/places/")},
                             Json::array(), {}});
  registerFeature(r, timeFeature());
  sealRegistry(r);
  return r;
}

}  // namespace

const Registry& defaultRegistry() {
  // Built on the first call and then shared by reference until the program ends. The language
  // guarantees a single initialisation even when several threads make the first call together.
  static const Registry registry = buildDefault();
  return registry;
}

}  // namespace sarn

/*
 * Builds, checks and upgrades the JSON document that holds a vault. Opening a version-2 document
 * only validates it, while anything else goes through the legacy check, then migration onto a
 * fresh seed, and the result is validated like a stored vault. Validation tests the top-level
 * shape first, then takes the records one by one while filling a table of ids, and only then runs
 * the checks that follow references between records. Each failure leaves by throwing VaultError,
 * so the first problem found is the one reported. The working tables hold pointers and string
 * views into the JSON, so the document must stay alive and unchanged while a check runs.
 */
#include "vault/document.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/slug.h"
#include "schemas/planning.h"
#include "schemas/records.h"
#include "schemas/text_rules.h"
#include "time/entry_invariants.h"
#include "vault/local_clock.h"

namespace sarn {

using namespace sarn::textrule;

namespace {

// A fixed time instead of the clock, so seeding twice gives equal documents.
constexpr const char* kSeedStamp = "2026-10-19T00:00:00";

// Answers a pointer into `obj`, valid only while that object is unchanged. Null means the key is
// absent; a key holding JSON null gives a non-null pointer, so callers that accept null must test
// for it separately.
const Json* member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// Compares as double, so 2 and 2.0 both match while the text "2" does not. A null pointer is
// simply unequal, which lets callers pass a `member` result straight in.
bool numberEquals(const Json* v, double want) { return v && v->is_number() && v->get<double>() == want; }

// Null covers both an absent key and a value that is not text; the pointer refers to the string
// inside `obj`.
const std::string* stringMember(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

// The fields every new record ends with.
void stamp(Json& rec, const std::string& when) {
  rec["aliases"] = Json::array();
  rec["archived"] = nullptr;
  rec["created"] = when;
  rec["createdBy"] = "manual";
  rec["updated"] = when;
  rec["updatedBy"] = "manual";
}

struct SeedFolder {
  const char* slug;
  const char* title;
  const char* tree;
  const char* parent;  // slug, or nullptr
  const char* dir;
  const char* role;    // or nullptr
  bool locked;
};

// Titles and dirs repeat between the two trees ("Business" is in both), so the tree prefix in the
// slug is what keeps the ids built from it distinct.
constexpr SeedFolder kSeedFolders[] = {
    {"notes-daily", "Daily", "notes", nullptr, "daily", "daily", true},
    {"notes-inbox", "Inbox", "notes", nullptr, "inbox", "inbox", true},
    {"notes-meetings", "Meetings", "notes", nullptr, "meetings", "meetings", false},
    {"notes-ideas", "Ideas", "notes", nullptr, "ideas", nullptr, false},
    {"notes-business", "Business", "notes", nullptr, "business", nullptr, false},
    {"notes-places", "Places", "notes", nullptr, "places", "places", true},
    {"notes-projects", "Projects", "notes", nullptr, "projects", "projects", true},
    {"notes-corrections", "Corrections", "notes", nullptr, "Corrections", "corrections", true},
    {"wiki-business", "Business", "wiki", nullptr, "business", nullptr, false},
    {"wiki-places", "Places", "wiki", nullptr, "places", "wiki-places", true},
    {"wiki-people", "People", "wiki", nullptr, "people", "people", true},
    {"wiki-people-organizations", "Organizations", "wiki", "wiki-people", "organizations", "orgs", true},
    {"wiki-projects", "Projects", "wiki", nullptr, "projects", "wiki-projects", true},
    {"wiki-topics", "Topics", "wiki", nullptr, "topics", "topics", false},
};

// `parent` is a folder id or JSON null for a top-level folder. Without a role the key is left out
// altogether, whereas a missing parent is still written as null.
Json folderRecord(const std::string& id, const std::string& slug, const std::string& title, const char* tree,
                  const Json& parent, const std::string& dir, bool locked, const char* role,
                  const std::string& when) {
  Json f = Json::object();
  f["id"] = id;
  f["type"] = "folder";
  f["slug"] = slug;
  f["title"] = title;
  f["tree"] = tree;
  f["parent"] = parent;
  f["dir"] = dir;
  f["locked"] = locked;
  if (role) f["role"] = role;
  stamp(f, when);
  return f;
}

// Marked noreturn because the checks go on to dereference what they have just tested, relying on
// this call not coming back.
[[noreturn]] void fail(const std::string& message) { throw VaultError(message); }

// A record of the document being validated, with the members every step reads.
struct RecordInfo {
  // `id` and `type` are views of strings inside `*rec`, so an entry is good only as long as its
  // record is neither changed nor destroyed.
  const Json* rec;
  std::string_view id;
  std::string_view type;
};

// Record identifiers and their types, in one open-addressing table sized once.
class IdTable {
 public:
  // Doubles from 16 until there are at least two slots per record: 20 records need 40, which gives
  // 64. The table never grows, so inserting at most `n` entries leaves it half empty at worst, and
  // that guarantees every probe meets an empty slot and ends.
  explicit IdTable(std::size_t n) {
    std::size_t size = 16;
    while (size < n * 2) size *= 2;
    slots_.assign(size, nullptr);
  }
  // False when the identifier is already there.
  bool insert(const RecordInfo& info) {
    for (std::size_t i = slotOf(info.id);; i = (i + 1) & (slots_.size() - 1)) {
      if (!slots_[i]) {
        // Keeps the address, not a copy: the RecordInfo must stay where it is for the life of the
        // table.
        slots_[i] = &info;
        return true;
      }
      if (slots_[i]->id == info.id) return false;
    }
  }
  const RecordInfo* find(std::string_view id) const {
    for (std::size_t i = slotOf(id);; i = (i + 1) & (slots_.size() - 1)) {
      // One return serves both outcomes: an empty slot holds nullptr, meaning not found, and
      // otherwise the slot holds the match. Stopping at the first empty slot is correct because
      // entries are never removed.
      if (!slots_[i] || slots_[i]->id == id) return slots_[i];
    }
  }

 private:
  // The mask stands in for a modulo, which works only because the slot count is a power of two.
  std::size_t slotOf(std::string_view id) const { return std::hash<std::string_view>{}(id) & (slots_.size() - 1); }
  std::vector<const RecordInfo*> slots_;
};

// The id, type and slug of a record in one pass; false unless all three are text.
bool readHead(const Json& rec, RecordInfo& info) {
  // `slug` only has to be present as text; its value is not kept.
  bool slug = false;
  bool id = false, type = false;
  // The caller must have established that `rec` is an object, since get_ref throws on another
  // type.
  for (const auto& [key, value] : rec.get_ref<const Json::object_t&>()) {
    // The three wanted keys have 2 or 4 characters, so other lengths are skipped before the string
    // comparisons. A new key of another length would need this test widened.
    if (key.size() != 2 && key.size() != 4) continue;
    if (key == "id") {
      if (!value.is_string()) return false;
      info.id = value.get_ref<const std::string&>();
      id = true;
    } else if (key == "type") {
      if (!value.is_string()) return false;
      info.type = value.get_ref<const std::string&>();
      type = true;
    } else if (key == "slug") {
      if (!value.is_string()) return false;
      slug = true;
    }
  }
  return id && type && slug;
}

void checkTopLevel(const Json& doc) {
  const char* bad = "Invalid Orra vault";
  if (!doc.is_object()) fail(bad);
  const Json* recs = member(doc, "recs");
  const Json* bodies = member(doc, "bodies");
  const Json* activity = member(doc, "activity");
  const Json* meta = member(doc, "meta");
  const Json* prefs = member(doc, "prefs");
  // The order matters: each pointer is tested for null before it is dereferenced, and `meta` is
  // known to be an object before its own member is read. Exactly kMaxRecords records still pass.
  // Unknown extra keys are not rejected.
  if (!numberEquals(member(doc, "version"), 2) || !recs || !recs->is_array() || recs->size() > kMaxRecords ||
      !bodies || !bodies->is_array() || !activity || !activity->is_array() || !meta || !meta->is_object() ||
      !numberEquals(member(*meta, "schemaVersion"), 4) || !prefs || !prefs->is_object())
    fail(bad);
}

// Prerequisites: lists of distinct strings, and no task reachable from itself.
void checkPrerequisites(const std::vector<RecordInfo>& records) {
  // Holds only the items that have a list, so the graph walk below never visits other records.
  std::unordered_map<std::string_view, const Json*> blockedBy;
  std::vector<std::string_view> order;
  for (const RecordInfo& info : records) {
    if (info.type != "item") continue;
    const Json* task = member(*info.rec, "task");
    if (!task || !task->is_object()) continue;
    const Json* list = member(*task, "blockedBy");
    // An absent list is fine, but an explicit null is present, is not an array and fails on the
    // next line.
    if (!list) continue;
    // A list of 100 passes and one of 101 fails.
    if (!list->is_array() || list->size() > 100) fail("Invalid prerequisites");
    std::unordered_set<std::string_view> seen;
    for (const auto& id : *list)
      if (!id.is_string() || !seen.insert(id.get_ref<const std::string&>()).second) fail("Invalid prerequisites");
    blockedBy.emplace(info.id, list);
    order.push_back(info.id);
  }
  // A task missing from `mark` reads as 0, not visited yet, because operator[] creates the entry
  // with that value.
  enum : char { kOnPath = 1, kDone = 2 };
  std::unordered_map<std::string_view, char> mark;
  // Depth-first search with its own stack of (task, index of the next prerequisite) pairs, so a
  // long chain of tasks cannot exhaust the call stack. Example: A lists B and B lists A. A is
  // marked on path, then B, then B's entry leads back to A, still on path, and the check fails. A
  // task listing itself fails the same way at once.
  std::vector<std::pair<std::string_view, std::size_t>> stack;
  for (std::string_view root : order) {
    if (mark[root] == kDone) continue;
    mark[root] = kOnPath;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      // These are references into the top of the stack. The emplace_back further down may
      // reallocate it, so neither may be used after that call; `next` is therefore advanced before
      // anything is pushed.
      auto& [node, next] = stack.back();
      const Json& list = *blockedBy.at(node);
      if (next < list.size()) {
        std::string_view to = list[next++].get_ref<const std::string&>();
        // Ids that name no record at all also end here, so an unknown prerequisite is not an error
        // in this check.
        if (!blockedBy.count(to)) continue;  // a task without prerequisites ends the path
        char& m = mark[to];
        if (m == kOnPath) fail("Task prerequisites cannot form a cycle");
        // A task already done is passed over: when B and C both list D, D is explored once and the
        // second arrival is no cycle.
        if (m == 0) {
          m = kOnPath;
          stack.emplace_back(to, 0);
        }
      } else {
        // Must come before the pop, as `node` refers to the entry being removed.
        mark[node] = kDone;
        stack.pop_back();
      }
    }
  }
}

void checkPlanning(const std::vector<RecordInfo>& records) {
  // Runs first, so a prerequisite problem is reported ahead of any planning message.
  checkPrerequisites(records);
  for (const RecordInfo& info : records) {
    const Json* rec = info.rec;
    if (info.type == "settings") {
      const Json* config = member(*rec, "veltoTodo");
      // A null configuration is accepted like an absent one.
      if (config && !config->is_null())
        if (auto problem = planningConfigProblem(*config)) fail(*problem);
    } else if (info.type == "item") {
      const Json* task = member(*rec, "task");
      if (!task || !task->is_object()) continue;
      if (auto problem = taskPlanningProblem(*task)) fail(*problem);
      const std::string* repeat = stringMember(*task, "repeat");
      // True only when the text starts with the prefix; other repeat values are not examined here.
      if (repeat && repeat->rfind("velto:", 0) == 0)
        if (auto problem = repeatRuleProblem(*repeat)) fail(*problem);
    }
  }
}

// ---- legacy documents -------------------------------------------------------

bool isUtcMillisInstant(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS.mmmZ
  return s.size() == 24 && s[19] == '.' && digits(s, 20, 3) >= 0 && s[23] == 'Z' &&
         isInstantText(std::string(s.substr(0, 19)) + "Z");
}

// Ignores whether parsing succeeded, so it is meant for text that has already passed a format
// check.
std::int64_t parsedMs(std::string_view s) {
  DateTimeParse p;
  parseEsDateTime(s, p);
  return p.ms;
}

// The local wall-clock reading of a legacy time stamp.
WallClock legacyWallClock(std::string_view text) {
  DateTimeParse p;
  parseEsDateTime(text, p);
  // A date-time without an offset is already a local reading.
  return p.hasOffset ? localWallClockOfUtc(p.ms) : utcWallClock(p.ms);
}

}  // namespace

Json seedVault() {
  Json recs = Json::array();
  for (const auto& f : kSeedFolders) {
    // Turns the parent's slug into its record id: "wiki-people" becomes "folder:wiki-people", and
    // a folder without a parent gets JSON null.
    Json parent = f.parent ? Json(std::string("folder:") + f.parent) : Json(nullptr);
    recs.push_back(folderRecord(std::string("folder:") + f.slug, f.slug, f.title, f.tree, parent, f.dir, f.locked,
                                f.role, kSeedStamp));
  }
  Json me = Json::object();
  me["id"] = "person:me";
  me["type"] = "person";
  me["slug"] = "me";
  me["title"] = "Me";
  // Refers to a folder by id, so it must keep matching the slug in kSeedFolders.
  me["folder"] = "folder:wiki-people";
  me["handle"] = "me";
  me["tags"] = Json::array();
  me["isYou"] = true;
  stamp(me, kSeedStamp);
  recs.push_back(std::move(me));

  Json settings = Json::object();
  settings["id"] = "settings:main";
  settings["type"] = "settings";
  settings["slug"] = "main";
  settings["title"] = nullptr;
  Json business = Json::object();
  for (const char* key : {"name", "owner", "address", "email", "phone", "iban", "bic", "taxNo", "regNo"})
    business[key] = "";
  settings["business"] = std::move(business);
  settings["vatNote"] = "";
  settings["paymentTerms"] = 7;
  settings["ddv"] = Json{{"threshold", 6000000}, {"countRent", true}};
  settings["touristTaxPayment"] = Json{{"recipient", ""}, {"iban", ""}, {"reference", ""}, {"purpose", "OTHR"}};
  settings["templates"] = Json::array();
  settings["categories"] = Json::array({"Design & consulting", "Cleaning", "Rent", "Short-term stay", "Other"});
  settings["reminders"] = Json{{"lockScreenSafe", true}};
  stamp(settings, kSeedStamp);
  recs.push_back(std::move(settings));

  Json doc = Json::object();
  doc["version"] = 2;
  doc["recs"] = std::move(recs);
  doc["bodies"] = Json::array();
  doc["activity"] = Json::array();
  doc["meta"] = Json{{"schemaVersion", 4}, {"seedVersion", 0}, {"rev", 0}, {"origin", "baseline"}, {"writes", 0}};
  doc["prefs"] = Json::object();
  return doc;
}

// The nullptr becomes an empty function, which makes the record loop check each record in full.
const Json& validateVault(const Json& doc) { return validateVault(doc, nullptr); }

namespace {

// Every check of a version-2 document, its records read through `recordAt`.
template <typename RecordAt>
void validateRecords(const Json& doc, std::size_t count, RecordAt recordAt,
                     const std::function<bool(std::size_t)>& alreadyValid) {
  // Reserving the full count up front keeps the elements from moving. Both the table's pointers
  // and the index arithmetic on bodies below depend on that.
  std::vector<RecordInfo> records;
  records.reserve(count);
  IdTable ids(count);
  std::vector<const Json*> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const Json& rec = recordAt(i);
    RecordInfo info{&rec, {}, {}};
    // Even records reported as already valid go through this and the duplicate test, because the
    // later steps need their ids and types.
    if (!rec.is_object() || !readHead(rec, info)) fail("Invalid record");
    records.push_back(info);  // reserved: the table may point into the list
    if (!ids.insert(records.back())) fail("Invalid record");
    // The position passed on equals `i`, since each earlier record was appended or ended the
    // check.
    if (!alreadyValid || !alreadyValid(records.size() - 1))
      if (auto reason = validateRecord(rec)) fail("Invalid record: " + *reason);
    if (info.type == "timeentry") entries.push_back(&rec);
  }

  // One body per record at most: with two, loading would keep one and op
  // commits change the other, so an edit could silently come undone.
  std::vector<bool> hasBody(records.size(), false);
  for (const auto& pair : doc["bodies"]) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string() ||
        !lengthWithin(pair[1].get_ref<const std::string&>(), 0, kMaxBodyLength))
      fail("Invalid body");
    // Possible only now that the loop above has entered every id; a body may belong to any record,
    // whatever its place in the list.
    const RecordInfo* owner = ids.find(pair[0].get_ref<const std::string&>());
    if (!owner) fail("Invalid body");
    // The table points into `records`, so subtracting the start gives the position: the owner
    // stored fourth yields 3.
    const auto index = static_cast<std::size_t>(owner - records.data());
    if (hasBody[index]) fail("Invalid body");
    hasBody[index] = true;
  }

  // Rules spanning several records come last, when ids are known to be unique and each record has
  // a readable id and type.
  checkPlanning(records);
  checkTimeEntries(entries, [&ids](std::string_view id) {
    const RecordInfo* info = ids.find(id);
    return info && info->type == "project";
  });
}

}  // namespace

const Json& validateVault(const Json& doc, const std::function<bool(std::size_t)>& alreadyValid) {
  // Has to come first: the const lookups of "recs" and "bodies" afterwards require that those keys
  // exist.
  checkTopLevel(doc);
  const Json& recs = doc["recs"];
  // The return type is spelled out because a lambda would otherwise return a copy, and the
  // pointers kept in RecordInfo would refer to a destroyed temporary.
  validateRecords(doc, recs.size(), [&recs](std::size_t i) -> const Json& { return recs[i]; }, alreadyValid);
  return doc;
}

const Json& validateVault(const Json& doc, const std::vector<std::shared_ptr<const Json>>& records,
                          const std::function<bool(std::size_t)>& alreadyValid) {
  checkTopLevel(doc);
  // The top-level check measured only the document's own list, so the limit is applied again to
  // the separate one. The pointers in `records` must not be null, as they are dereferenced
  // unchecked.
  if (records.size() > kMaxRecords) fail("Invalid Orra vault");
  validateRecords(doc, records.size(), [&records](std::size_t i) -> const Json& { return *records[i]; },
                  alreadyValid);
  return doc;
}

const Json& validateLegacyVault(const Json& doc, std::string_view kind) {
  // A document that is not an object gives a null pointer here and fails just below with the same
  // message as a wrong version.
  const Json* items = doc.is_object() ? member(doc, "items") : nullptr;
  if (!doc.is_object() || !numberEquals(member(doc, "version"), 1) || !items || !items->is_array() ||
      items->size() > kMaxLegacyItems)
    fail("Invalid vault");
  std::unordered_set<std::string_view> ids;
  for (const auto& item : *items) {
    if (!item.is_object()) fail("Invalid item");
    const std::string* id = stringMember(item, "id");
    const Json* done = member(item, "done");
    // Ids must be unique and non-empty because migration builds record ids, slugs and folder ids
    // from them.
    if (!id || id->empty() || !ids.insert(*id).second || !done || !done->is_boolean()) fail("Invalid item");
    // All six must be present as text, though they may be empty at this point. Migration reads
    // them without checking again.
    for (const char* key : {"title", "body", "date", "end", "folder", "updated"}) {
      const std::string* v = stringMember(item, key);
      const std::size_t limit = std::string_view(key) == "body" ? kMaxBodyLength : 1000;
      if (!v || !lengthWithin(*v, 0, limit)) fail("Invalid field");
    }
    DateTimeParse parsed;
    // Safe to dereference since the loop above proved both members are strings.
    if (trimJs(*stringMember(item, "title")).empty() || !parseEsDateTime(*stringMember(item, "updated"), parsed))
      fail("Invalid item");
    if (kind == "todo") {
      const std::string& date = *stringMember(item, "date");
      if (!date.empty() && !isRealDate(date)) fail("Invalid day");
    } else if (kind == "calendar") {
      const std::string& start = *stringMember(item, "date");
      const std::string& end = *stringMember(item, "end");
      // The format tests come first so that only well-formed instants are parsed. An event ending
      // at the moment it starts is rejected, as is one ending earlier.
      if (!isUtcMillisInstant(start) || !isUtcMillisInstant(end) || parsedMs(end) <= parsedMs(start))
        fail("Invalid event time");
    }
  }
  return doc;
}

// Expects a document that passed validateLegacyVault with the same `kind`. A kind other than the
// three handled below yields items with only the common fields.
Json migrateLegacyVault(const Json& legacy, std::string_view kind) {
  Json doc = seedVault();
  Json& recs = doc["recs"];
  Json& bodies = doc["bodies"];

  // The strings are copied because `recs` grows during the import, which may move its records.
  std::unordered_map<std::string, std::string> notesFolders;  // title -> identifier
  // The type is tested first: the seeded person and settings records have no "tree", and a const
  // lookup must not name a missing key.
  for (const auto& rec : recs)
    if (rec["type"] == "folder" && rec["tree"] == "notes")
      notesFolders.emplace(rec["title"].get<std::string>(), rec["id"].get<std::string>());
  std::unordered_map<std::string, std::string> imported;  // legacy folder name -> identifier

  for (const auto& item : legacy["items"]) {
    const std::string& legacyId = item["id"].get_ref<const std::string&>();
    const std::string& title = item["title"].get_ref<const std::string&>();
    const std::string& body = item["body"].get_ref<const std::string&>();
    const std::string& date = item["date"].get_ref<const std::string&>();
    // The item's last update is the only time stamp used for the new record, so it serves as both
    // created and updated.
    const std::string when = wallClockText(legacyWallClock(item["updated"].get_ref<const std::string&>()));

    Json rec = Json::object();
    const std::string id = "item:" + legacyId;
    std::string slug = slugify(title);
    if (slug.empty()) slug = "item";
    rec["id"] = id;
    rec["type"] = "item";
    // Adding the legacy id separates items with the same title. A title that slugifies to nothing,
    // with id 42, gives "item-42".
    rec["slug"] = slug + "-" + legacyId;
    rec["title"] = title;

    if (kind == "todo") {
      Json task = Json::object();
      task["status"] = item["done"].get<bool>() ? "done" : "todo";
      // Version 1 stores only a yes or no, so the last update stands in for the completion time.
      task["done"] = item["done"].get<bool>() ? Json(when) : Json(nullptr);
      if (!date.empty()) task["day"] = date;
      rec["task"] = std::move(task);
      // An empty body adds neither a folder reference nor a bodies entry, unlike a note, which
      // gets both even when empty.
      if (!body.empty()) {
        rec["body"] = Json{{"folder", "folder:notes-inbox"}};
        bodies.push_back(Json::array({id, body}));
      }
    } else if (kind == "calendar") {
      Json time = Json::object();
      // Converts the UTC instant to local wall-clock time; the seconds are written as a fixed
      // ":00".
      time["start"] = wallClockText(localWallClockOfUtc(parsedMs(date)), false) + ":00";
      time["end"] = wallClockText(localWallClockOfUtc(parsedMs(item["end"].get_ref<const std::string&>())), false) +
                    ":00";
      time["allDay"] = false;
      time["source"] = "orra";
      time["calendar"] = "Personal";
      if (!body.empty()) time["description"] = body;
      rec["time"] = std::move(time);
    } else if (kind == "notes") {
      const std::string& name = item["folder"].get_ref<const std::string&>();
      std::string folder;
      // The folder is resolved in order: inbox, a seeded notes folder with exactly this title, a
      // folder made earlier in this import, and finally a new one.
      if (name.empty() || name == "Inbox") {
        folder = "folder:notes-inbox";
      } else if (auto seed = notesFolders.find(name); seed != notesFolders.end()) {
        folder = seed->second;
      } else if (auto made = imported.find(name); made != imported.end()) {
        folder = made->second;
      } else {
        // Named after the first item that mentions it. If items 5 and 9 both say "Travel", item 5
        // creates "folder:import-5" and item 9 finds it in `imported`.
        folder = "folder:import-" + legacyId;
        std::string dir = slugify(name);
        if (dir.empty()) dir = "notes";
        recs.push_back(folderRecord(folder, "import-" + legacyId, name, "notes", nullptr, dir, false, nullptr, when));
        imported.emplace(name, folder);
      }
      rec["body"] = Json{{"folder", folder}};
      bodies.push_back(Json::array({id, body}));
    }
    stamp(rec, when);
    recs.push_back(std::move(rec));
  }
  return doc;
}

Json openVault(const Json& doc, std::string_view kind) {
  // The reference is copied into the returned value, so the caller's document is left alone.
  if (doc.is_object() && numberEquals(member(doc, "version"), 2)) return validateVault(doc);
  validateLegacyVault(doc, kind);
  Json migrated = migrateLegacyVault(doc, kind);
  // Puts the migrated document through the same rules as a stored one, so nothing is returned that
  // a later opening would refuse for its content.
  validateVault(migrated);
  return migrated;
}

Json openVault(Json&& doc, std::string_view kind) {
  if (!isCurrentVersion(doc)) return openVault(static_cast<const Json&>(doc), kind);
  validateVault(doc);
  // Moves only after validation has passed; if it throws, the caller's document is still intact.
  return std::move(doc);
}

bool isCurrentVersion(const Json& doc) { return doc.is_object() && numberEquals(member(doc, "version"), 2); }

// Only checks: a valid legacy document is returned in its old layout, not migrated. `kind` has no
// effect on version 2.
const Json& checkDocument(const Json& doc, std::string_view kind) {
  if (isCurrentVersion(doc)) return validateVault(doc);
  return validateLegacyVault(doc, kind);
}

}  // namespace sarn

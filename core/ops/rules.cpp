/*
 * Checks and tidies names, links, placements and typed values against the vault, and picks free
 * names and colours. The functions only read the state they are given and return a result, so the
 * caller has to store it. Refused input mostly ends in an OpError that names the field, while
 * placementProblem returns its message instead. Page titles and folder names are both compared
 * through titleKey, so case and spacing don't make two names differ; page titles go through an
 * index memoised on the state, folder names through a scan of the folders.
 */
#include "ops/rules.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <unordered_map>

#include "ops/support.h"
#include "records/display.h"
#include "records/palette.h"
#include "records/resolve.h"
#include "text/dateparse.h"
#include "text/money.h"

namespace sarn::ops::rules {

using util::member;
using util::stringMember;

// One byte outside ASCII sends the whole title to the full normaliser. Both paths have to agree on
// plain ASCII, because keys from either are compared with each other. "  Trip   Plan " gives "trip
// plan".
std::string titleKey(const std::string& title) {
  bool ascii = true;
  for (unsigned char c : title)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) return util::normalized(title);
  return util::collapseSpaces(util::toLowerAscii(title));
}

namespace {

// The title is kept as written, because the key has lost its case and spacing and the error
// message shows the real name.
struct TitleOwner {
  std::string id;
  std::string kind;  // "note" or the type label in lower case
  std::string title;
};
using TitleIndex = std::unordered_map<std::string, std::vector<TitleOwner>>;

// Titles of every page and note, by normalised title (memoised per state).
const TitleIndex& titleIndex(const VaultState& state) {
  return state.memo<TitleIndex>("ops.titleIndex", [&state] {
    TitleIndex index;
    for (const auto& [id, rec] : state.recs()) {
      const std::string type = util::recType(*rec);
      std::string title, kind;
      if (type == "item") {
        // An item without a body facet is not a note, so its title stays free for others.
        if (!util::hasFacet(*rec, "body")) continue;
        title = util::noteTitle(*rec);
        kind = "note";
      } else if (util::isPageType(type)) {
        title = stringMember(*rec, "title");
        kind = type == "note" ? "note" : util::toLowerAscii(util::typeLabel(type));
      } else {
        continue;
      }
      if (title.empty()) continue;
      // Titles already in the vault may share a key, so each key holds a list. titleTaken can then
      // skip the ignored record and still find another owner.
      index[titleKey(title)].push_back({id, kind, title});
    }
    return index;
  });
}

// Passing a record's own identifier as ignoreId lets it keep its title or change just the case.
// The pointer leads into the memoised index, so use it only while that index lives.
const TitleOwner* titleTaken(const VaultState& state, const std::string& title,
                             const std::string& ignoreId) {
  const auto& index = titleIndex(state);
  auto it = index.find(titleKey(title));
  if (it == index.end()) return nullptr;
  for (const auto& owner : it->second)
    if (owner.id != ignoreId) return &owner;
  return nullptr;
}

}  // namespace

std::string titleRule(const VaultState& state, const std::string& type, const std::string& given,
                      const std::string& folderId, const std::string& ignoreId) {
  // Collapsing comes first, so a title of nothing but spaces fails the empty check, and extra
  // spaces don't count towards the length.
  std::string title = util::collapseSpaces(given);
  if (title.empty()) throw OpError("invalid", "Name can't be empty", "title");
  // The limit counts UTF-16 units, so a character outside the basic plane, such as most emoji,
  // uses two of the 200.
  if (util::utf16Length(title) > 200) throw OpError("invalid", "Name is too long", "title");
  // Types that are neither pages nor items stop here: their titles are checked for length but may
  // repeat.
  if (!util::isPageType(type) && type != "item") return title;
  const TitleOwner* owner = titleTaken(state, title, ignoreId);
  if (!owner) return title;
  RecordPtr folder = folderId.empty() ? nullptr : util::recordPtr(state, folderId);
  std::string folderTitle = folder ? stringMember(*folder, "title") : "";
  // The hint is a free title the caller can offer. A taken "Plan" in the folder "Work" gives "Plan
  // · Work", and without a titled folder "Plan · new". If that is taken too, the loop tries "Plan
  // 2", "Plan 3" and so on until one is free.
  std::string hint = title + " · " + (folderTitle.empty() ? std::string("new") : folderTitle);
  if (titleTaken(state, hint, ignoreId)) {
    for (int n = 2;; ++n) {
      hint = title + " " + std::to_string(n);
      if (!titleTaken(state, hint, ignoreId)) break;
    }
  }
  throw OpError("duplicate-title", "A " + owner->kind + " called " + owner->title + " exists",
                "title", hint);
}

// People and organisations draw handles from one pool, projects and places draw tags from another,
// so a person and an organisation can't share a handle. Any field other than "handle" uses the
// second pool.
std::string uniqueHandleOrTag(const VaultState& state, const std::string& field,
                              const std::string& wanted, const std::string& ignoreId) {
  std::set<std::string> taken;
  const bool handle = field == "handle";
  for (const char* type : handle ? std::vector<const char*>{"person", "org"}
                                 : std::vector<const char*>{"project", "place"})
    for (const auto& rec : recordsOfType(state, type)) {
      if (stringMember(*rec, "id") == ignoreId) continue;
      std::string v = stringMember(*rec, field);
      if (!v.empty()) taken.insert(handle ? util::toLowerAscii(v) : v);
    }
  std::string base = wanted.empty() ? "x" : wanted;
  if (!taken.count(base)) return base;
  // Numbering starts at 2 because the bare name counts as the first. With "anna" and "anna-2"
  // taken the result is "anna-3".
  for (int n = 2;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!taken.count(candidate)) return candidate;
  }
}

std::optional<std::string> placementProblem(const VaultState& state, const std::string& type,
                                            const std::string& folderId) {
  RecordPtr folder = util::recordPtr(state, folderId);
  if (!folder || util::recType(*folder) != "folder") return std::string("Folder not found.");
  // An empty type is treated as a note, so it has to go in the notes tree.
  const std::string tree = util::typeTree(type.empty() ? "note" : type);
  if (stringMember(*folder, "tree") != tree)
    return std::string(tree == "notes" ? "Notes stay in Notes." : "Wiki pages stay in the Wiki.");
  auto chain = util::folderChain(state, folderId);
  // The whole chain is checked, not just the folder itself, so a topic can't slip into a subfolder
  // of one of these reserved folders.
  if (type == "topic") {
    for (const auto& f : chain) {
      std::string role = stringMember(*f, "role");
      if (role == "people" || role == "orgs" || role == "wiki-places" || role == "wiki-projects")
        return std::string("Wiki pages go in Business, Places, Topics or your own folders.");
    }
  }
  // These types must have their home folder somewhere in the chain, so subfolders of the home are
  // fine. Otherwise the message spells out the path to the home, using a folder's dir where it has
  // no title.
  if (type == "person" || type == "org" || type == "place" || type == "project") {
    RecordPtr home = util::homeFolder(state, type);
    if (!home) return std::string("Home folder missing.");
    const std::string homeId = stringMember(*home, "id");
    for (const auto& f : chain)
      if (stringMember(*f, "id") == homeId) return std::nullopt;
    std::string path;
    for (const auto& f : util::folderChain(state, homeId)) {
      if (!path.empty()) path += " › ";
      std::string t = stringMember(*f, "title");
      path += t.empty() ? stringMember(*f, "dir") : t;
    }
    return util::typePlural(type) + " live in " + path + ".";
  }
  return std::nullopt;
}

// Only folders with the same parent compete, so the same name may be used under different parents.
// The result keeps the case as typed; the key serves the comparison alone.
std::string folderNameRule(const VaultState& state, const std::string& parentId,
                           const std::string& name, const std::string& ignoreId) {
  std::string key = titleKey(name);
  if (key.empty()) throw OpError("invalid", "Name can't be empty.", "title");
  if (name.find('/') != std::string::npos)
    throw OpError("invalid", "Folder names can't contain /.", "title");
  for (const auto& f : recordsOfType(state, "folder")) {
    if (stringMember(*f, "id") == ignoreId) continue;
    if (stringMember(*f, "parent") != parentId) continue;  // at the root: both trees
    if (titleKey(stringMember(*f, "title")) == key)
      throw OpError("duplicate-title", "A folder called " + stringMember(*f, "title") + " exists here.",
                    "title");
  }
  return util::collapseSpaces(name);
}

// Unlike folderNameRule, this also compares the tree, so at the root both trees may hold the same
// dir. Different titles can give the same slug, so a title that passed the name rule may still
// need a number here.
std::string uniqueDir(const VaultState& state, const std::string& parentId, const std::string& tree,
                      const std::string& title, const std::string& ignoreId) {
  std::set<std::string> taken;
  for (const auto& f : recordsOfType(state, "folder")) {
    if (stringMember(*f, "id") == ignoreId) continue;
    if (stringMember(*f, "parent") != parentId || stringMember(*f, "tree") != tree) continue;
    taken.insert(stringMember(*f, "dir"));
  }
  std::string base = util::slug(title);
  if (!taken.count(base)) return base;
  for (int n = 2;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!taken.count(candidate)) return candidate;
  }
}

// Applies the request on top of the current links. A key left out or undefined keeps its link,
// null or an empty array removes it, and anything else replaces it.
Json normaliseLinks(const VaultState& state, const Json& current, const Json& requested) {
  static const std::set<std::string> keys = {"people", "project", "place", "about", "aboutAt"};
  Json links = current.is_object() ? current : Json::object();
  if (!requested.is_object()) return links.empty() ? Json() : links;
  bool aboutRemoved = false, aboutAtGiven = false;
  for (auto it = requested.begin(); it != requested.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    if (!keys.count(key)) throw OpError("invalid", key + " is not a link", "links");
    if (util::isUndefined(v)) continue;
    if (v.is_null() || (v.is_array() && v.empty())) {
      links.erase(key);
      if (key == "about") aboutRemoved = true;
      if (key == "aboutAt") aboutAtGiven = true;
      continue;
    }
    // Only the value is checked here. Whether it fits the about link is decided after the loop,
    // because about may come later in the same request.
    if (key == "aboutAt") {
      aboutAtGiven = true;
      if (!v.is_number_integer() || v.get<std::int64_t>() < 0)
        throw OpError("invalid", "Bad time in the recording", "links");
      links[key] = v;
      continue;
    }
    if (v.is_number()) throw OpError("invalid", key + " is not a time", "links");
    auto resolveOne = [&](const Json& entry) -> std::string {
      if (!entry.is_string()) throw OpError("invalid", "Linked record not found", "links");
      const std::string text = entry.get<std::string>();
      if (key == "about" && text.rfind("mail:", 0) == 0) {
        // A mail link is accepted by its shape alone and stored as given; no record is looked up
        // for it.
        static const std::regex mail("^mail:t_[a-z2-7]{16,64}$");
        if (!std::regex_match(text, mail)) throw OpError("invalid", "Linked record not found", "links");
        return text;
      }
      RecordPtr r = util::resolveRecord(state, text);
      if (!r) throw OpError("invalid", "Linked record not found", "links");
      const std::string type = util::recType(*r);
      // The about link has no type check, so it may point to any record that resolves.
      if ((key == "people" && type != "person") || (key == "project" && type != "project") ||
          (key == "place" && type != "place"))
        throw OpError("invalid", "That can't be the " + key, "links");
      // The record's own identifier is stored, not the text given, so a former identifier is
      // replaced by the current one.
      return stringMember(*r, "id");
    };
    // Duplicates are dropped after resolving, so a person given once by identifier and once by a
    // former one is stored once. The first mention sets the order.
    if (key == "people") {
      Json list = Json::array();
      std::set<std::string> seen;
      for (const auto& entry : v.is_array() ? v : Json::array({v})) {
        std::string id = resolveOne(entry);
        if (seen.insert(id).second) list.push_back(id);
      }
      links[key] = list;
    } else {
      // The other links hold one value, so just the first entry of an array counts. Empty arrays
      // were handled above, which makes v[0] valid.
      links[key] = resolveOne(v.is_array() ? v[0] : v);
    }
  }
  // A time means nothing without its recording, so removing about drops it too. If the request
  // also names aboutAt, the check below decides instead.
  if (aboutRemoved && !aboutAtGiven) links.erase("aboutAt");
  if (links.contains("aboutAt")) {
    // This runs on the merged links, so it also catches a new about without audio while an old
    // time is still stored.
    RecordPtr about = links.contains("about") && links["about"].is_string()
                          ? util::recordPtr(state, links["about"].get<std::string>())
                          : nullptr;
    if (!about || member(*about, "audio").is_null())
      throw OpError("invalid", "A time only goes with a recording", "links");
  }
  return links.empty() ? Json() : links;
}

namespace {

std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\n\r\f\v");
  return s.substr(b, e - b + 1);
}

std::string textOf(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return numberText(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return stringify(v);
}

// The shape is matched first so that stoi sees only digits. February gets its extra day by the
// Gregorian rule: 2024-02-29 and 2000-02-29 pass, 2100-02-29 fails.
bool realDate(const std::string& s) {
  static const std::regex shape("^\\d{4}-\\d{2}-\\d{2}$");
  if (!std::regex_match(s, shape)) return false;
  int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
  if (m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = days[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
  return d <= max;
}

}  // namespace

// The field's kind picks the branch, and the first match returns or throws. Null, undefined and
// empty text clear a field of any kind, but an unknown property is refused even then.
Json parseValue(const VaultState& state, const std::string& type, const std::string& key,
                const Json& value, const std::string& today) {
  std::optional<Json> desc = fieldDef(type, key);
  if (!desc) throw OpError("invalid", "Unknown property " + key, key);
  if (value.is_null() || util::isUndefined(value) ||
      (value.is_string() && value.get<std::string>().empty()))
    return util::undefinedValue();
  const std::string kind = stringMember(*desc, "kind");
  const std::string label = stringMember(*desc, "label");
  if (kind == "money") {
    std::optional<std::int64_t> cents;
    // A number is taken as cents already and rounded, so 1234.6 becomes 1235; only text goes
    // through parseMoney.
    if (value.is_number()) cents = static_cast<std::int64_t>(std::llround(value.get<double>()));
    else if (value.is_string()) {
      std::string text = value.get<std::string>();
      // Only an empty text clears the amount; a text of just the symbol or
      // spaces is a mistyped amount, not a request to remove it.
      if (text.empty()) return util::undefinedValue();
      cents = parseMoney(text);
    }
    if (!cents) throw OpError("invalid", "Enter an amount like 1.234,56", key);
    // An hourly rate below zero would take money off every billable hour.
    if (key == "rate" && *cents < 0) throw OpError("invalid", "A rate can't be negative", key);
    return *cents;
  }
  if (kind == "number") {
    if (value.is_number()) return value;
    if (value.is_string()) {
      std::string text = trimmed(value.get<std::string>());
      // Only the first comma becomes a decimal point: "3,5" gives 3.5, while "1,2,3" leaves a rest
      // that strtod can't read and is refused.
      auto comma = text.find(',');
      if (comma != std::string::npos) text[comma] = '.';
      char* end = nullptr;
      double n = std::strtod(text.c_str(), &end);
      // strtod also accepts "inf" and "nan", so the finite check is needed to keep them out.
      if (!text.empty() && end && *end == '\0' && std::isfinite(n)) {
        // Whole numbers are stored as integers, so "4,0" gives 4. The bound stays below 2^53,
        // where a double still holds every integer exactly.
        if (n == std::floor(n) && std::fabs(n) < 9e15) return static_cast<std::int64_t>(n);
        return n;
      }
    }
    throw OpError("invalid", "Enter a number", key);
  }
  if (kind == "date") {
    if (value.is_string()) {
      std::string text = trimmed(value.get<std::string>());
      // A full ISO date is taken as it stands. Other text goes to parseDate, which gets today as
      // its reference.
      if (realDate(text)) return text;
      if (auto d = parseDate(text, today)) return *d;
    }
    throw OpError("invalid", "Enter a date like 23. 10. or fri", key);
  }
  if (kind == "time") {
    static const std::regex clock("^\\d{2}:\\d{2}$");
    if (value.is_string() && std::regex_match(value.get<std::string>(), clock)) return value;
    throw OpError("invalid", "Enter a time like 17:00", key);
  }
  if (kind == "bool") {
    // This kind never throws: text other than "true" or "yes", and values such as numbers, give
    // false.
    if (value.is_boolean()) return value.get<bool>();
    return value.is_string() && (value.get<std::string>() == "true" || value.get<std::string>() == "yes");
  }
  if (kind == "tags") {
    Json parts = Json::array();
    if (value.is_array()) {
      parts = value;
    } else {
      std::string text = textOf(value);
      std::size_t start = 0;
      // "a, ,b" splits into three parts; the loop below trims them and drops the blank one. If
      // nothing is left, the field is cleared.
      while (true) {
        auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    Json tags = Json::array();
    for (const auto& p : parts) {
      std::string t = trimmed(textOf(p));
      if (!t.empty()) tags.push_back(t);
    }
    if (tags.empty()) return util::undefinedValue();
    return tags;
  }
  if (kind == "select") {
    std::vector<std::string> options;
    // The choices come from the vault's settings record. Without a categories list there are no
    // options, and every value is refused.
    if (stringMember(*desc, "dynamicOptions") == "categories") {
      const Json* settings = state.record("settings:main");
      if (settings && member(*settings, "categories").is_array())
        for (const auto& c : (*settings)["categories"])
          if (c.is_string()) options.push_back(c.get<std::string>());
    } else if (member(*desc, "options").is_array()) {
      for (const auto& o : (*desc)["options"]) {
        if (o.is_string()) options.push_back(o.get<std::string>());
        else if (o.is_object()) options.push_back(stringMember(o, "value"));
      }
    }
    std::string text = textOf(value);
    // The match is exact, case included.
    for (const auto& o : options)
      if (o == text) return text;
    std::string joined;
    for (const auto& o : options) joined += (joined.empty() ? "" : ", ") + o;
    throw OpError("invalid", "Choose one of " + joined, key);
  }
  if (kind == "relation") {
    Json ids = Json::array();
    for (const auto& entry : value.is_array() ? value : Json::array({value})) {
      RecordPtr target = entry.is_string() ? util::resolveRecord(state, entry.get<std::string>()) : nullptr;
      if (!target) throw OpError("invalid", "Linked record not found", key);
      const std::string targetType = util::recType(*target);
      const Json& to = member(*desc, "to");
      // A descriptor without a list of target types accepts a record of any type.
      bool allowed = !to.is_array();
      if (to.is_array())
        for (const auto& t : to)
          if (t.is_string() && t.get<std::string>() == targetType) allowed = true;
      if (!allowed)
        throw OpError("invalid", util::typeLabel(targetType) + " can't be a " + label, key);
      ids.push_back(stringMember(*target, "id"));
    }
    if (ids.empty()) return util::undefinedValue();
    // Every entry has been checked by now, even when the field keeps only the first.
    if (member(*desc, "many") == Json(true)) return ids;
    return ids[0];
  }
  if (kind == "daterange") {
    std::string from = stringMember(value, "from"), to = stringMember(value, "to");
    // ISO dates have a fixed width, so comparing them as text gives date order. A range of one day
    // is allowed.
    if (!realDate(from) || !realDate(to) || from > to)
      throw OpError("invalid", "Enter a date range", key);
    return Json{{"from", from}, {"to", to}};
  }
  std::string text = textOf(value);
  std::string cut;
  std::size_t units = 0, i = 0;
  // Text is cut to 10000 UTF-16 units without splitting a character. The lead byte gives the UTF-8
  // length, and a four-byte character counts as two units: after 9999 units it would reach 10001,
  // so the cut falls before it.
  while (i < text.size() && units < 10000) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    std::size_t w = len == 4 ? 2 : 1;
    if (units + w > 10000) break;
    cut.append(text, i, len);
    units += w;
    i += len;
  }
  return cut;
}

// Types not named here, and items without a body, give nothing.
std::optional<std::string> deleteNav(const std::string& type, const Json& rec) {
  if (type == "person" || type == "org") return std::string("#/people");
  if (type == "note" || (type == "item" && util::hasFacet(rec, "body"))) return std::string("#/notes");
  if (type == "topic" || type == "project") return std::string("#/wiki");
  if (type == "invoice") return std::string("#/invoices");
  if (type == "place") return std::string("#/money");
  return std::nullopt;
}

// The product has to wrap at 32 bits, which unsigned arithmetic guarantees. projectColour derives
// colours from this hash, so a change here would shift them.
std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (std::uint16_t unit : util::utf16Units(text)) {
    h ^= unit;
    h *= 16777619u;
  }
  return h;
}

// Picks the colour least used among projects that are neither done nor archived. On a tie the
// earlier one wins: counts 2, 1, 1, 0, 3, 0 give index 3.
std::string projectColour(const VaultState& state) {
  int counts[6] = {0, 0, 0, 0, 0, 0};
  for (const auto& p : recordsOfType(state, "project")) {
    if (stringMember(*p, "status") == "Done") continue;
    if (!member(*p, "archived").is_null()) continue;
    std::string colour = stringMember(*p, "color");
    // A project without a stored colour counts under the one its identifier hashes to. A stored
    // colour outside the rotation matches no slot and isn't counted.
    if (colour.empty())
      colour = std::string(kProjectColourRotation[fnv1a(stringMember(*p, "id")) % 6]);
    for (int i = 0; i < 6; ++i)
      if (kProjectColourRotation[i] == colour) ++counts[i];
  }
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (counts[i] < counts[best]) best = i;
  return std::string(kProjectColourRotation[best]);
}

}  // namespace sarn::ops::rules

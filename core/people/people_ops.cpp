/*
 * Validates and stores the checked fields of people and organizations and the relations between
 * people. Each op first turns its input into the exact form to be stored, throwing OpError with
 * the offending key on bad input, then compares that form with the record and patches and logs
 * only on a difference. The helpers return an undefined value for "nothing to store", which both
 * ops pass on to the patch, so an emptied field isn't written as an empty list. Relations are
 * checked against the other person's record too, because a pair is kept on one side.
 */
#include "people/people_ops.h"

#include <regex>
#include <set>

#include "ops/args.h"
#include "ops/op_text.h"
#include "ops/support.h"
#include "schemas/text_rules.h"
#include "text/textutil.h"

namespace sarn::people {

using ops::argText;
using ops::argValue;
using ops::hasArg;
using ops::Outcome;
using ops::util::member;
using ops::util::stringMember;

namespace {

// The error texts below spell these limits out as literal numbers, so a changed limit needs its
// message changed as well. Both length limits count UTF-16 units.
constexpr std::size_t kMaxEntries = 20;
constexpr std::size_t kMaxLabel = 40;
constexpr std::size_t kMaxValue = 500;
constexpr std::size_t kMaxRelations = 50;

Json undefined() { return ops::util::undefinedValue(); }

// Decides what clears a field: null, a blank string or an empty array. An empty object isn't
// covered and goes on to the shape checks.
bool isEmptyValue(const Json& v) {
  return v.is_null() || (v.is_string() && textutil::trim(v.get<std::string>()).empty()) ||
         (v.is_array() && v.empty());
}

// UTF-16 length, not bytes: an emoji outside the basic plane takes four bytes in UTF-8 but counts
// as two here.
std::size_t units(const std::string& s) { return textutil::utf16Length(s); }

// Checks shape only: exactly one @ with something other than blanks on both sides. "a@b" passes,
// "a@b@c" and " @b" don't.
bool isEmailAddress(const std::string& s) {
  const auto at = s.find('@');
  if (at == std::string::npos || s.find('@', at + 1) != std::string::npos) return false;
  return !textutil::trim(std::string_view(s).substr(0, at)).empty() &&
         !textutil::trim(std::string_view(s).substr(at + 1)).empty();
}

// An optional leading plus, then at least three digits, spaces or the listed punctuation marks,
// and nothing else: "112" passes, "12" and "112 ext" don't. The pattern is static because building
// a regex on each call is costly.
bool isPhoneNumber(const std::string& s) {
  static const std::regex phone(R"(^\+?[0-9 ()./-]{3,}$)");
  return std::regex_match(s, phone);
}

// A contact list as stored: entries {value, label?, pref?}, values and labels trimmed.
Json contactList(const std::string& key, const Json& value) {
  // An empty value clears the field; any other value that isn't an array is an error, as is a list
  // with a blank entry.
  if (isEmptyValue(value)) return undefined();
  const char* blank = "Type a value or remove the entry";
  if (!value.is_array()) throw OpError("invalid", blank, key);
  if (value.size() > kMaxEntries) throw OpError("invalid", "Up to 20 " + key, key);
  // Primaries are counted over the whole list before any entry is checked, so two of them are
  // reported ahead of a bad entry. Only a JSON true counts.
  std::size_t primary = 0;
  for (const auto& e : value)
    if (member(e, "pref") == Json(true)) ++primary;
  if (primary > 1) throw OpError("invalid", "Only one entry can be primary", key);
  Json list = Json::array();
  for (const auto& e : value) {
    const Json& v = member(e, "value");
    const std::string text = v.is_string() ? ops::text::trimmed(v.get<std::string>()) : std::string();
    // One blank entry rejects the whole list instead of being dropped, unlike in groupKeys.
    if (text.empty()) throw OpError("invalid", blank, key);
    if (units(text) > kMaxValue) throw OpError("invalid", "Up to 500 characters", key);
    const std::string label = ops::text::trimmed(stringMember(e, "label"));
    if (units(label) > kMaxLabel) throw OpError("invalid", "A label is up to 40 characters", key);
    if (key == "emails" && !isEmailAddress(text))
      throw OpError("invalid", "Type an address like ana@example.com", key);
    if (key == "phones" && !isPhoneNumber(text))
      throw OpError("invalid", "Type a phone number like +386 40 000 000", key);
    // The entry is rebuilt from the known keys, so anything else in the input isn't stored. A
    // false `pref` or blank label leaves its key out.
    Json entry = Json::object();
    entry["value"] = text;
    if (!label.empty()) entry["label"] = label;
    if (member(e, "pref") == Json(true)) entry["pref"] = true;
    list.push_back(std::move(entry));
  }
  return list;
}

Json calendarDay(const std::string& key, const Json& value) {
  if (isEmptyValue(value)) return undefined();
  // A value that isn't a string is dumped as JSON just so the message can show it: 5 gives "5
  // isn't a date".
  const std::string text = value.is_string() ? ops::text::trimmed(value.get<std::string>()) : value.dump();
  if (!value.is_string() || !textrule::isCalendarDay(text)) throw OpError("invalid", text + " isn't a date", key);
  return text;
}

Json limitedText(const std::string& key, const Json& value, std::size_t limit) {
  if (isEmptyValue(value)) return undefined();
  const std::string text = ops::text::trimmed(value.is_string() ? value.get<std::string>() : std::string());
  // Text over the limit is refused, not cut. The limit itself is allowed: with 500, a text of 500
  // units passes and 501 fails.
  if (units(text) > limit) throw OpError("invalid", "Up to " + std::to_string(limit) + " characters", key);
  return text;
}

// Accepts a single key or a list. Blanks, values that aren't strings and repeats are dropped
// without an error, keeping the order of first appearance: [" a", "b", "a"] becomes ["a", "b"]. If
// nothing is left, the field is cleared.
Json groupKeys(const Json& value) {
  if (isEmptyValue(value)) return undefined();
  Json list = Json::array();
  std::set<std::string> seen;
  for (const auto& g : value.is_array() ? value : Json::array({value})) {
    const std::string key = g.is_string() ? ops::text::trimmed(g.get<std::string>()) : std::string();
    if (!key.empty() && seen.insert(key).second) list.push_back(key);
  }
  return list.empty() ? undefined() : list;
}

struct RelationKind {
  const char* kind;
  const char* label;
  const char* inverse;
};
// relationSet accepts only kinds listed here. A stored kind without a row still displays, as
// relationPhrase falls back to a general wording.
constexpr RelationKind kRelationKinds[] = {
    {"partner", "Partner", "partner"},   {"parent", "Parent", "child"},
    {"child", "Child", "parent"},        {"sibling", "Sibling", "sibling"},
    {"relative", "Relative", "relative"}, {"friend", "Friend", "friend"},
    {"colleague", "Colleague", "colleague"}, {"manager", "Manager", "report"},
    {"report", "Report", "manager"},     {"introducedBy", "Introduced by", "introduced"},
    {"introduced", "Introduced", "introducedBy"}, {"other", "Other", "other"},
};

const RelationKind* relationKind(const std::string& kind) {
  for (const auto& k : kRelationKinds)
    if (kind == k.kind) return &k;
  return nullptr;
}

// How a stored relation reads to the person it points at.
std::string relationPhrase(const std::string& storedKind) {
  const RelationKind* k = relationKind(storedKind);
  // The label of "other" would read badly after "their", so it shares the wording for unknown
  // kinds. A stored "manager" gives "their manager".
  if (!k || storedKind == "other") return "a relation";
  return "their " + ops::util::toLowerAscii(k->label);
}

}  // namespace

namespace exec {

std::optional<Outcome> fieldSet(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  const std::string type = ops::util::recType(*rec);
  if (type != "person" && type != "org")
    throw OpError("invalid", "Only people and organizations have these fields");
  const bool person = type == "person";
  const std::string key = argText(args, "key");
  const Json& value = argValue(args, "value");
  Json next;
  // Which keys are open depends on the type: organizations get emails, phones, addresses and the
  // two group fields. For them "urls" or "birthday" falls through to the unknown property error.
  if (key == "emails" || key == "phones" || key == "addresses" || (person && key == "urls")) {
    next = contactList(key, value);
  } else if (person && (key == "birthday" || key == "metOn")) {
    next = calendarDay(key, value);
  } else if (person && key == "howWeMet") {
    next = limitedText(key, value, 500);
  } else if (key == "groups" || key == "groupsOff") {
    // Checked before the value is looked at, so clearing groups needs the owner too.
    if (stringMember(ctx.env.actor, "who") != "ollen") throw OpError("forbidden", "Groups are the owner\u2019s", key);
    next = groupKeys(value);
  } else {
    throw OpError("invalid", "Unknown property " + key, key);
  }
  const Json& current = member(*rec, key);
  // An undefined result equals a field that isn't there, so clearing an already empty field
  // neither patches nor logs.
  if (ops::util::isUndefined(next) ? current.is_null() : ops::util::deepEqual(next, current)) return std::nullopt;
  ctx.patch(id, Json{{key, next}});
  ctx.log("edited", id, "Changed " + key);
  // The caller supplies the toast text, cut to 80 units. Without one a successful edit returns no
  // outcome, just as an unchanged value does.
  const Json& toast = argValue(args, "toast");
  if (toast.is_string() && !toast.get<std::string>().empty())
    return Outcome::toast(ops::text::cutUnits(toast.get<std::string>(), 80));
  return std::nullopt;
}

// One op for three edits: `remove` with an index deletes, an index alone replaces that entry, and
// no index appends.
std::optional<Outcome> relationSet(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id, "person");
  const Json& current = member(*rec, "relations");
  Json relations = current.is_array() ? current : Json::array();

  std::optional<std::size_t> index;
  // The index refers to the stored list and is checked before anything else in the request: with
  // three relations 0 to 2 are valid, and with none every index fails.
  if (hasArg(args, "index")) {
    const Json& i = argValue(args, "index");
    if (!i.is_number_integer() || i.get<std::int64_t>() < 0 ||
        static_cast<std::size_t>(i.get<std::int64_t>()) >= relations.size())
      throw OpError("not-found", "Relation not found", "index");
    index = static_cast<std::size_t>(i.get<std::int64_t>());
  }
  if (argValue(args, "remove") == Json(true)) {
    if (!index) throw OpError("invalid", "Which relation?", "index");
    relations.erase(relations.begin() + static_cast<std::ptrdiff_t>(*index));
  } else {
    const std::string kind = argText(args, "kind");
    if (!relationKind(kind)) throw OpError("invalid", "Pick a kind of relation", "kind");
    const std::string to = argText(args, "to");
    const std::string name = ops::text::trimmed(argText(args, "name"));
    if (to.empty() && name.empty()) throw OpError("invalid", "Pick a person", "to");
    // A replacement starts from an empty entry as well, so a label that isn't sent again is gone.
    Json entry = Json::object();
    entry["kind"] = kind;
    // `to` takes precedence over `name`, which is for someone without a record and is ignored when
    // both are given.
    if (!to.empty()) {
      RecordPtr other = ops::util::resolveRecord(*ctx.state, to);
      if (!other || ops::util::recType(*other) != "person") throw OpError("invalid", "Pick a person", "to");
      const std::string otherId = stringMember(*other, "id");
      if (otherId == id) throw OpError("invalid", "A person can't be related to themselves", "to");
      // Each pair is kept on one side: the other person's own entry names the relation.
      const Json& theirs = member(*other, "relations");
      if (theirs.is_array())
        for (const auto& r : theirs) {
          // The stored target is resolved as well, so the comparison is between record ids.
          // Entries that carry only a name have no target and can't match.
          const std::string target = stringMember(r, "to");
          RecordPtr named = target.empty() ? nullptr : ops::util::resolveRecord(*ctx.state, target);
          if (named && stringMember(*named, "id") == id)
            throw OpError("invalid",
                          stringMember(*other, "title") + " already lists you as " +
                              relationPhrase(stringMember(r, "kind")),
                          "to");
        }
      entry["to"] = otherId;
    } else {
      entry["name"] = ops::text::cutUnits(name, 120);
    }
    const std::string label = ops::text::cutUnits(ops::text::trimmed(argText(args, "label")), 40);
    if (!label.empty()) entry["label"] = label;
    if (index) {
      relations[*index] = entry;
    } else {
      // The cap applies to appending only, so an entry in a full list of 50 can still be replaced.
      if (relations.size() >= kMaxRelations) throw OpError("invalid", "Up to 50 relations", "index");
      relations.push_back(entry);
    }
  }
  // Replacing an entry with an identical one ends here, without a patch or a log line.
  if (ops::util::deepEqual(relations, current.is_array() ? current : Json::array())) return std::nullopt;
  ctx.patch(id, Json{{"relations", relations.empty() ? undefined() : relations}});
  ctx.log("edited", id, "Changed relations");
  return std::nullopt;
}

}  // namespace exec

void registerPeopleOps(ops::Registry& r) {
  using ops::Mode;
  const std::vector<std::string> roles = {"web", "cli", "agent-intake", "import"};
  r.add({"people.field.set", "Edit", Mode::Offline, true, false, roles, false, {}, exec::fieldSet});
  r.add({"relation.set", "Edit", Mode::Offline, true, false, roles, false, {}, exec::relationSet});
}

}  // namespace sarn::people

/*
 * Gives op code one set of lookups over JSON records and the vault state, mostly by delegating to
 * the record layer in sarn. Field reads go through member and stringMember, which turn a missing
 * key or a wrong shape into null or an empty string, so the facet, title and folder helpers can
 * chain them without checks. Bare record pointers from the record layer are turned back into the
 * state's RecordPtr by identifier. The text helpers that need code points share one UTF-8 decoder,
 * which moves forward on every call, so their loops end on malformed input too.
 */
#include "ops/support.h"

#include "records/display.h"
#include "records/facets.h"
#include "records/folders.h"
#include "records/ids.h"
#include "records/registry.h"
#include "records/resolve.h"
#include "records/slug.h"
#include "records/values.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace sarn::ops::util {

std::string keyOf(std::string_view id) { return sarn::keyOf(id); }
std::string typeOfId(std::string_view id) { return sarn::typeOfId(id); }
bool isIdentifier(std::string_view id) { return sarn::isRecordId(id); }
bool deepEqual(const Json& a, const Json& b) {
  // Two absent values are equal; an absent and a present one are not.
  if (isUndefined(a) || isUndefined(b)) return isUndefined(a) && isUndefined(b);
  return sarn::deepEqual(a, b);
}

// Returns a reference, either into `object` or to one shared static null, so nothing is copied and
// the result must not outlive `object`. Anything that isn't an object, null and undefined
// included, gives that null.
const Json& member(const Json& object, std::string_view key) {
  static const Json null;
  if (!object.is_object()) return null;
  // Records are small ordered objects: a scan without building a key string.
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.key() == key) return *it;
  return null;
}

// A missing key, a null and a non-string value all read as an empty string, so callers can't tell
// them from a stored empty one.
std::string stringMember(const Json& object, std::string_view key) {
  const Json& v = member(object, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

std::string actorLabel(const Json& actor) {
  std::string who = stringMember(actor, "who");
  if (who != "ollen") return who;
  const Json& device = member(actor, "device");
  std::string d = device.is_string() ? device.get<std::string>() : "mac";
  if (d == "cli") return "ollen/cli";
  return "ollen@" + d;
}

std::string typeLabel(std::string_view type) { return sarn::typeLabel(type); }

std::string typePlural(std::string_view type) {
  // The registry is asked first, then the list of types outside it; a type known to neither serves
  // as its own plural.
  if (const TypeDef* t = typeDef(type)) return t->plural;
  for (const auto& t : unregisteredTypes())
    if (t.type == type) return t.plural;
  return std::string(type);
}

std::string typeTree(std::string_view type) {
  const TypeDef* t = typeDef(type);
  return t && t->tree ? *t->tree : std::string();
}

bool isPageType(std::string_view type) { return sarn::isPageType(type); }

bool isWikiType(std::string_view type) {
  return type == "topic" || type == "person" || type == "org" || type == "place" ||
         type == "project";
}

std::string recType(const Json& rec) { return stringMember(rec, "type"); }
bool isItem(const Json& rec) { return recType(rec) == "item"; }

bool hasFacet(const Json& rec, std::string_view facet) {
  if (!isItem(rec)) return false;
  const Json& v = member(rec, facet);
  if (v.is_null()) return false;
  // A facet holding an empty array counts as absent, whereas an empty object counts as present.
  if (v.is_array()) return !v.empty();
  return true;
}

bool hasLivingFacet(const Json& rec) {
  return hasFacet(rec, "body") || hasFacet(rec, "task") || hasFacet(rec, "time") ||
         hasFacet(rec, "reminders");
}

bool isPage(const Json& rec) { return isPageType(recType(rec)); }
bool isPageLike(const Json& rec) { return isPage(rec) || hasFacet(rec, "body"); }

bool isOutsideEvent(const Json& rec) {
  if (!hasFacet(rec, "time")) return false;
  // hasFacet has already shown that the key exists, which operator[] on a const record requires. A
  // source that is missing or not a string also counts as outside.
  const Json& source = member(rec["time"], "source");
  return !(source.is_string() && source.get<std::string>() == "orra");
}

// The title in the body facet wins. A record without that facet falls through to its own title,
// since member gives null and stringMember reads null as empty.
std::string noteTitle(const Json& rec) {
  std::string t = stringMember(member(rec, "body"), "title");
  if (!t.empty()) return t;
  return stringMember(rec, "title");
}

std::string noteSlug(const Json& rec) {
  std::string s = stringMember(member(rec, "body"), "slug");
  if (!s.empty()) return s;
  return stringMember(rec, "slug");
}

namespace {
// Decodes one UTF-8 code point at `i`, advancing it; invalid bytes are taken as U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the number of continuation bytes: 0xC3 starts with bits 110, so n is 1,
  // and 0xE2 with 1110, so n is 2. A stray continuation byte gives -1.
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // A sequence cut off by the end of the text uses up one byte only, so the read below stays
  // inside the text.
  if (n < 0 || i + n >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte: for 0xC3 0xA9 it is 0x1F, leaving 3, and the
  // loop then makes (3 << 6) | 0x29 = 0xE9.
  char32_t cp = n == 0 ? c : (c & (0x3F >> n));
  for (int k = 1; k <= n; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  i += n + 1;
  return cp;
}

bool isUnicodeSpace(char32_t cp) {
  return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

}  // namespace

std::string collapseSpaces(std::string_view text) {
  std::string out;
  bool pendingSpace = false;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    char32_t cp = nextCodePoint(text, i);
    if (isUnicodeSpace(cp)) {
      // A space is only remembered here and written before the next visible character, so leading
      // and trailing runs vanish: "  a   b " gives "a b".
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    // The source bytes are copied rather than the decoded value, so malformed bytes pass through
    // unchanged.
    out.append(text.substr(start, i - start));
  }
  return out;
}

// The bytes of multi-byte UTF-8 characters are 0x80 or above, so they stay untouched and the
// length doesn't change.
std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::vector<std::uint16_t> utf16Units(std::string_view text) {
  std::vector<std::uint16_t> units;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = nextCodePoint(text, i);
    if (cp >= 0x10000) {
      // Code points from 0x10000 up become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
      // giving 0xD83D and 0xDE00.
      cp -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return units;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0, i = 0;
  while (i < text.size()) n += nextCodePoint(text, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::string normalized(std::string_view text) { return normalizeText(text); }

std::string slug(std::string_view text, std::size_t max) {
  return slugify(text, static_cast<int>(max));
}

RecordPtr recordPtr(const VaultState& state, const std::string& id) {
  auto it = state.recs().find(id);
  return it == state.recs().end() ? nullptr : it->second;
}

RecordPtr resolveRecord(const VaultState& state, const std::string& idOrAlias) {
  // resolve returns a bare pointer, so the `id` of the record found is looked up again to hand out
  // the state's RecordPtr.
  const Json* r = resolve(state, idOrAlias);
  return r ? recordPtr(state, stringMember(*r, "id")) : nullptr;
}

RecordPtr folderByRole(const VaultState& state, std::string_view role) {
  const Json* f = sarn::folderByRole(state, role);
  return f ? recordPtr(state, stringMember(*f, "id")) : nullptr;
}

RecordPtr homeFolder(const VaultState& state, std::string_view type) {
  const Json* f = sarn::homeFolder(state, type);
  return f ? recordPtr(state, stringMember(*f, "id")) : nullptr;
}

// Walks the parent links upwards and reverses the result, so the topmost folder comes first and
// `folderId` last. An empty or unknown identifier gives an empty chain, and an unknown parent just
// ends the walk.
std::vector<RecordPtr> folderChain(const VaultState& state, const std::string& folderId) {
  std::vector<RecordPtr> chain;
  std::set<std::string> seen;
  std::string id = folderId;
  // The seen set stops a parent loop: if A and B name each other as parent, starting at A collects
  // both and then ends.
  while (!id.empty() && !seen.count(id)) {
    seen.insert(id);
    RecordPtr f = recordPtr(state, id);
    if (!f) break;
    chain.push_back(f);
    id = stringMember(*f, "parent");
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// A folder without a parent reads as having an empty one, so an empty `parentId` lists the
// top-level folders. Each call scans all folder records.
std::vector<RecordPtr> childFolders(const VaultState& state, const std::string& parentId) {
  std::vector<RecordPtr> out;
  for (const auto& f : recordsOfType(state, "folder"))
    if (stringMember(*f, "parent") == parentId) out.push_back(f);
  return out;
}

std::string uniqueSlug(const VaultState& state, std::string_view type, const std::string& wanted,
                       const std::string& ignore) {
  return sarn::uniqueSlug(state, type, wanted, ignore);
}

std::string routeOf(const VaultState& state, const Json* rec) { return sarn::routeOf(rec, state); }

std::string displayTitle(const VaultState& state, const Json* rec, std::string_view today) {
  return sarn::displayTitle(rec, state, today);
}

std::optional<std::string> lockedRoleMessage(const Json& folder) { return lockedFolderReason(folder); }

std::optional<std::string> deletableReason(const VaultState& state, const Json& rec) {
  return sarn::deletableReason(&rec, state);
}

}  // namespace sarn::ops::util

/*
 * Turns free text into a comparison form, that form into an ASCII slug, and a wanted slug into one
 * not yet used. slugify works on the output of normalizeText, while uniqueSlug takes its text as
 * given and checks it against an index of slugs memoised on the state.
 */
#include "records/slug.h"

#include <unordered_map>
#include <vector>

#include "records/ids.h"
#include "unicode/text_services.h"
#include "unicode/utf8.h"

namespace sarn {

std::string normalizeText(std::string_view text) {
  using namespace unicode;
  std::string folded;
  // ASCII text is unchanged by NFD and holds none of the letters handled below, so it skips the
  // decomposition.
  if (isAscii(text)) {
    folded.assign(text);
  } else {
    const std::string decomposed = normalize(text, Form::NFD);
    folded.reserve(decomposed.size());
    size_t pos = 0;
    while (pos < decomposed.size()) {
      const char32_t c = nextCodePoint(decomposed, pos);
      // Decomposed, "Č" is "C" followed by U+030C; dropping the mark leaves the plain letter.
      if (c >= 0x300 && c <= 0x36F) continue;
      // These letters have no canonical decomposition, so NFD leaves them whole and they need
      // their own replacements.
      switch (c) {
        case 0x110: case 0x111: folded += 'd'; break;  // Đ đ
        case 0x141: case 0x142: folded += 'l'; break;  // Ł ł
        case 0xDF: folded += "ss"; break;              // ß
        case 0xD8: case 0xF8: folded += 'o'; break;    // Ø ø
        default: appendCodePoint(folded, c);
      }
    }
  }
  const std::string lower = toLower(folded);
  std::string out;
  out.reserve(lower.size());
  bool pendingSpace = false;
  size_t pos = 0;
  while (pos < lower.size()) {
    const size_t at = pos;
    const char32_t c = nextCodePoint(lower, pos);
    if (isSpace(c)) {
      // A space is only noted here and written before the next visible character, so leading and
      // trailing white space vanish: "  A  B " gives "a b".
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out.append(lower, at, pos - at);
  }
  return out;
}

std::string slugify(std::string_view text, int maxLength) {
  const std::string normal = normalizeText(text);
  std::string out;
  out.reserve(normal.size());
  bool pendingDash = false;
  for (char ch : normal) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      // The dash waits for the next kept character in the same way: "Rent & bills" gives
      // "rent-bills".
      if (pendingDash && !out.empty()) out += '-';
      pendingDash = false;
      out += ch;
    } else {
      pendingDash = true;
    }
  }
  // The slug is ASCII, so bytes are characters.
  if (maxLength < 0) maxLength = 0;
  // The cut can land just after a dash: "ab-cd" at length 3 becomes "ab-", which the next step
  // trims to "ab".
  if (out.size() > static_cast<size_t>(maxLength)) out.resize(static_cast<size_t>(maxLength));
  while (!out.empty() && out.back() == '-') out.pop_back();
  // The fallback is not cut, so a `maxLength` of 0 still gives the whole word "untitled".
  return out.empty() ? "untitled" : out;
}

namespace {
// slug space → slug → identifiers of the records using it (slug or note slug).
using SlugIndex = std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>>;

const SlugIndex& slugIndex(const VaultState& state) {
  return state.memo<SlugIndex>("records.slugIndex", [&state] {
    SlugIndex index;
    for (const auto& [id, rec] : state.recs()) {
      const auto type = rec->find("type");
      if (type == rec->end() || !type->is_string()) continue;
      auto& space = index[slugSpaceOf(type->get<std::string>())];
      const auto slug = rec->find("slug");
      // A record whose slug and note slug are equal is listed twice, which does no harm:
      // uniqueSlug only asks whether some identifier differs from `ignoreId`.
      if (slug != rec->end() && slug->is_string()) space[slug->get<std::string>()].push_back(id);
      const auto body = rec->find("body");
      if (body != rec->end() && body->is_object()) {
        const auto noteSlug = body->find("slug");
        if (noteSlug != body->end() && noteSlug->is_string() && !noteSlug->get<std::string>().empty())
          space[noteSlug->get<std::string>()].push_back(id);
      }
    }
    return index;
  });
}
}  // namespace

std::string uniqueSlug(const VaultState& state, std::string_view type, std::string_view wanted,
                       std::string_view ignoreId) {
  const SlugIndex& index = slugIndex(state);
  const auto space = index.find(slugSpaceOf(type));
  const std::string base = wanted.empty() ? std::string("untitled") : std::string(wanted);
  auto taken = [&](const std::string& slug) {
    if (space == index.end()) return false;
    const auto users = space->second.find(slug);
    if (users == space->second.end()) return false;
    for (const auto& id : users->second)
      if (id != ignoreId) return true;
    return false;
  };
  if (!taken(base)) return base;
  // With "rent" and "rent-2" taken the result is "rent-3". The suffix is added to the full base,
  // so the result can be longer than the limit slugify applied.
  for (long n = 2;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace sarn

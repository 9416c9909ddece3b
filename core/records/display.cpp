/*
 * Answers view questions about a record by finding its TypeDef through the record's type and
 * calling that type's optional rule. An unregistered type and a type without the rule take the
 * same fallback, so callers need not tell them apart. The short name is the exception: it is
 * worked out here from the title, without the registry.
 */
#include "records/display.h"

#include "records/facets.h"
#include "unicode/text_services.h"
#include "unicode/utf8.h"

namespace sarn {

std::string displayTitle(const Json* record, const VaultState& state, std::string_view today) {
  if (!record) return "Deleted";
  std::string title = stringField(*record, "title");
  if (!title.empty()) return title;
  // The type's rule may itself return an empty title, in which case the slug below still applies.
  if (const TypeDef* t = typeDef(typeOf(*record)); t && t->title) {
    title = t->title(*record, state, today);
    if (!title.empty()) return title;
  }
  return stringField(*record, "slug");
}

namespace {
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  size_t pos = 0;
  while (pos < text.size()) {
    // nextCodePoint moves pos past the character, so the bytes from at to pos are copied
    // unchanged, multi-byte characters included.
    const size_t at = pos;
    const char32_t c = unicode::nextCodePoint(text, pos);
    if (unicode::isSpace(c)) {
      if (!current.empty()) out.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      current.clear();
    } else {
      current.append(text.substr(at, pos - at));
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}
}  // namespace

std::string shortName(const Json* record) {
  if (!record) return {};
  const std::string type = typeOf(*record);
  const std::string title = stringField(*record, "title");
  if (type == "org") {
    std::string shortForm = stringField(*record, "short");
    return shortForm.empty() ? title : shortForm;
  }
  if (type == "person") {
    const auto parts = words(title);
    // "Anna Berg" becomes "Anna", while "Anna & Ben Berg" stays whole because it names more than
    // one person. The size check also guarantees that front() has an element.
    if (parts.size() < 2 || title.find('&') != std::string::npos ||
        unicode::toLower(title).find("family") != std::string::npos)
      return title;
    return parts.front();
  }
  return title;
}

std::string routeOf(const Json* record, const VaultState& state) {
  if (!record) return "#/inbox";
  const TypeDef* t = typeDef(typeOf(*record));
  return t && t->route ? t->route(*record, state) : "#/inbox";
}

Reason deletableReason(const Json* record, const VaultState& state) {
  if (!record) return std::nullopt;
  const TypeDef* t = typeDef(typeOf(*record));
  // An empty result means no objection, so a type without a rule does not block deletion.
  return t && t->deletable ? t->deletable(*record, state) : std::nullopt;
}

Reason lockedReason(const Json* record, const VaultState& state, std::string_view field, std::string_view today) {
  if (!record) return std::nullopt;
  const TypeDef* t = typeDef(typeOf(*record));
  return t && t->locked ? t->locked(*record, state, field, today) : std::nullopt;
}

}  // namespace sarn

#pragma once
// Record identifiers ("{type word}:{key}") and generated keys.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarn {

// Crockford's base-32 in lower case (no i, l, o, u).
inline constexpr std::string_view kKeyAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";

// A generated key: 10 characters of time (milliseconds, most significant
// first) and 16 of the 10 random bytes, 5 bits at a time. A negative or
// fractional time is floored and clamped at 0; missing bytes count as 0 and
// bytes past the tenth are ignored.
std::string keyAt(double millis, const std::vector<std::uint8_t>& bytes);

// A fresh 26-character key from the current time and 10 random bytes. When the
// random source fails, byte i is the low 8 bits of (milliseconds × (i + 7)).
std::string newKey();

// Everything after the first colon (the whole text when there is none).
std::string keyOf(std::string_view id);

// Everything before the first colon, with the item family (todo, event, note,
// item) folded to "item"; empty when there is no colon.
std::string typeOfId(std::string_view id);

// The slug space of a type: person and org share "people"; every other type
// is a space of its own.
std::string slugSpaceOf(std::string_view type);

// Whether the text has the identifier shape: lower-case type word, a colon, and
// 1 to 200 non-blank characters (counted in UTF-16 units, as the web layer does).
bool isRecordId(std::string_view text);

}  // namespace sarn

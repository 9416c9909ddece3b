#pragma once
// Small text shapes the record schemas and the vault checks share. Each is a
// hand-written matcher for a fixed pattern, so validation of a large vault
// never runs a regular-expression engine. Lengths count UTF-16 code units,
// as the web layer's strings do, so a limit means the same on both sides.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/textutil.h"

namespace sarn::textrule {

// Length in UTF-16 code units of valid UTF-8 text.
std::size_t utf16Length(std::string_view s);
// True when utf16Length(s) lies in [min, max]; cheap for long texts.
bool lengthWithin(std::string_view s, std::size_t min, std::size_t max);

// The white space JavaScript's \s and String.prototype.trim recognise.
bool isJsSpace(char32_t c);
// `s` without leading and trailing JavaScript white space.
std::string_view trimJs(std::string_view s);

using textutil::isDigit;
inline bool isLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool isWordChar(char c) { return isDigit(c) || isLower(c) || isUpper(c) || c == '_'; }

// The value of `n` ASCII digits at s[at..], or -1 when any is not a digit.
int digits(std::string_view s, std::size_t at, std::size_t n);

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// `^[a-z]+:[^\s]{1,200}$`
bool isIdentifier(std::string_view s);
// `^{prefix}:[^\s]{1,200}$` for a fixed type word (or either of two).
bool isIdentifierOf(std::string_view s, std::string_view type);
bool isIdentifierOf(std::string_view s, std::string_view type1, std::string_view type2);
// `^\d{4}-\d{2}-\d{2}$`
bool isLocalDate(std::string_view s);
// A local date that names an existing day.
bool isRealDate(std::string_view s);
// `^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2})?)?$`
bool isLocalDateTime(std::string_view s);
// `^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2})?([+-]\d{2}:\d{2}|Z)$`
bool isInstantText(std::string_view s);
// "YYYY-MM-DD" or "--MM-DD" naming a real day (February 29 allowed without a year).
bool isCalendarDay(std::string_view s);
// `^\d{2}:\d{2}$`
bool isClockText(std::string_view s);
// `^\d{4}-\d{2}$`
bool isYearMonth(std::string_view s);
// `^-?\d{1,15}(\.\d{1,6})?$` and the like: optional sign, integer digits, optional fraction.
bool isDecimalText(std::string_view s, bool allowSign, std::size_t maxInt, std::size_t maxFrac);
// Characters from `allowed` (a predicate) with a length in [min, max].
template <typename Pred>
bool allChars(std::string_view s, std::size_t min, std::size_t max, Pred allowed) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s)
    if (!allowed(c)) return false;
  return true;
}
// `^[a-z0-9][a-z0-9-]*$`
bool isHandle(std::string_view s);
// `^[a-z][a-z0-9-]*$`
bool isTag(std::string_view s);
// `^[a-z][a-z0-9-]{0,23}$`
bool isGroupKey(std::string_view s);
// `^[0-9A-Za-z]{1,64}$`
bool isRank(std::string_view s);
// `^[a-zA-Z0-9_-]{1,80}$`
bool isPlanningKey(std::string_view s);
// `^[A-Z]{3}$`
bool isCurrency(std::string_view s);
// `^[A-Z]{2}[A-Z0-9]{9}\d$`
bool isIsin(std::string_view s);
// `^r:[0-9a-f]{40}$`
bool isPin(std::string_view s);
// True when the text holds a word "U" or "F" followed by 6 to 9 digits.
bool holdsAccountId(std::string_view s);
// True when the text holds a line break.
bool hasLineBreak(std::string_view s);

// A moment from an ECMAScript date-time string ("YYYY-MM-DD", "YYYY-MM-DDTHH:MM",
// optional ":SS" and ".sss", optional "Z" or "+HH:MM"). A text without an offset
// is a local time when it has a clock part and UTC when it is a date only; for a
// local time `localOffsetMinutes` is set to -1 and `ms` holds the wall clock read
// as if it were UTC.
struct DateTimeParse {
  std::int64_t ms = 0;
  bool hasOffset = false;  // Z or an explicit offset
  bool dateOnly = false;
};
bool parseEsDateTime(std::string_view s, DateTimeParse& out);

}  // namespace sarn::textrule

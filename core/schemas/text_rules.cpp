/*
 * Tests and measures UTF-8 text for the schema rules: lengths in UTF-16 units, JavaScript
 * whitespace, identifiers, dates, decimals and short codes. The functions keep no state between
 * calls and report failure through their return value. The date and time tests rest on digits,
 * whose -1 covers both a wrong character and a text that is too short. Some of them check only the
 * layout, while isRealDate, isCalendarDay and parseEsDateTime also check that the day exists.
 * parseEsDateTime goes further and computes a millisecond value.
 */
#include "schemas/text_rules.h"

#include "text/dates.h"

namespace sarn::textrule {

namespace {

// Decodes one code point of valid UTF-8 at s[i], advancing i.
char32_t decodeAt(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte tells how many continuation bytes follow, and the mask below keeps its payload
  // bits: 0x1F, 0x0F or 0x07. The bytes E2 80 AF give 2, then 0x80, then 0x202F.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  char32_t cp = c & (0x3F >> extra);
  ++i;
  // The bound on i stops a sequence cut off at the end from being read past the view.
  for (int k = 0; k < extra && i < s.size(); ++k, ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

}  // namespace

// Counts the bytes that start a character, and four-byte leads twice, so no decoding is needed. A
// letter "a" followed by an emoji of four bytes gives 3.
std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;  // a supplementary character takes two units
  }
  return n;
}

// The exact count is needed only when the byte size leaves the answer open. With limits 1 and 100,
// a text of 50 bytes passes at once, while one of 120 bytes has to be counted.
bool lengthWithin(std::string_view s, std::size_t min, std::size_t max) {
  // A UTF-16 unit needs at least one byte and at most three, so the byte
  // count bounds the length from both sides before counting.
  if (s.size() <= max && s.size() >= 3 * min) return true;
  if (s.size() < min) return false;
  std::size_t n = utf16Length(s);
  return n >= min && n <= max;
}

bool isJsSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case 0x0B: case 0x0C: case '\r': case ' ':
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      // Together with the cases above, this is the set that JavaScript's trim removes; U+0085 is
      // not in it.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Returns a view into the same bytes, so the caller's text must outlive it. Text made only of
// whitespace gives an empty view.
std::string_view trimJs(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    if (!isJsSpace(decodeAt(s, next))) break;
    i = next;
  }
  std::size_t end = s.size();
  // Going backwards, continuation bytes are stepped over to find the lead byte, since a character
  // can be decoded only from its start. The front limit i is not crossed.
  while (end > i) {
    std::size_t start = end - 1;
    while (start > i && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!isJsSpace(decodeAt(s, probe))) break;
    end = start;
  }
  return s.substr(i, end - i);
}

// Checking the range here lets callers probe positions beyond the end and just get -1. A result of
// 0 or more means that all n characters were digits; n must stay small enough for an int, and the
// callers here use at most 6.
int digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (std::size_t k = 0; k < n; ++k) {
    char c = s[at + k];
    if (!isDigit(c)) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With 0 days, no day number from 1 up can pass for a month out of range.
  if (m < 1 || m > 12) return 0;
  return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

namespace {

bool keyWithoutSpace(std::string_view key) {
  if (key.empty() || key.size() > 800) return false;  // 200 units take at most 800 bytes
  std::size_t units = 0;
  for (std::size_t i = 0; i < key.size();) {
    // The lead byte must be read before decodeAt moves i on; it tells whether the character takes
    // two UTF-16 units.
    unsigned char lead = static_cast<unsigned char>(key[i]);
    char32_t cp = decodeAt(key, i);
    if (isJsSpace(cp)) return false;
    units += lead >= 0xF0 ? 2 : 1;
  }
  return units >= 1 && units <= 200;
}

}  // namespace

// Splits at the first colon, since the lowercase run must end right there. The key may hold
// further colons: "task:a:b" has the key "a:b".
bool isIdentifier(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isLower(s[i])) ++i;
  if (i == 0 || i >= s.size() || s[i] != ':') return false;
  return keyWithoutSpace(s.substr(i + 1));
}

bool isIdentifierOf(std::string_view s, std::string_view type) {
  // Testing for the colon right after the type keeps "tasks:1" from matching the type "task". The
  // size test comes first so that this index exists.
  return s.size() > type.size() && s.substr(0, type.size()) == type && s[type.size()] == ':' &&
         keyWithoutSpace(s.substr(type.size() + 1));
}

bool isIdentifierOf(std::string_view s, std::string_view type1, std::string_view type2) {
  return isIdentifierOf(s, type1) || isIdentifierOf(s, type2);
}

// Checks the layout only, so "2024-99-99" passes here and fails in isRealDate.
bool isLocalDate(std::string_view s) {
  return s.size() == 10 && digits(s, 0, 4) >= 0 && s[4] == '-' && digits(s, 5, 2) >= 0 &&
         s[7] == '-' && digits(s, 8, 2) >= 0;
}

bool isRealDate(std::string_view s) {
  if (!isLocalDate(s)) return false;
  int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

// Accepts a date alone, or a date with minutes or seconds, and does not range-check the time.
// Fixing the size first keeps the direct index reads inside the text.
bool isLocalDateTime(std::string_view s) {
  if (s.size() == 10) return isLocalDate(s);
  if (s.size() != 16 && s.size() != 19) return false;
  if (!isLocalDate(s.substr(0, 10)) || s[10] != 'T' || digits(s, 11, 2) < 0 || s[13] != ':' ||
      digits(s, 14, 2) < 0)
    return false;
  return s.size() == 16 || (s[16] == ':' && digits(s, 17, 2) >= 0);
}

bool isInstantText(std::string_view s) {
  // The shortest form is 16 characters up to the minutes plus "Z", so s[16] can be read below.
  if (s.size() < 17 || !isLocalDate(s.substr(0, 10)) || s[10] != 'T' || digits(s, 11, 2) < 0 ||
      s[13] != ':' || digits(s, 14, 2) < 0)
    return false;
  std::size_t i = 16;
  if (s[i] == ':') {
    if (digits(s, i + 1, 2) < 0) return false;
    i += 3;
  }
  // After the optional seconds only "Z" or an offset such as "+02:00" may remain, so fractions of
  // a second are refused.
  std::string_view rest = s.substr(i);
  if (rest == "Z") return true;
  return rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && digits(rest, 1, 2) >= 0 &&
         rest[3] == ':' && digits(rest, 4, 2) >= 0;
}

bool isCalendarDay(std::string_view s) {
  if (s.size() == 7 && s[0] == '-' && s[1] == '-' && s[4] == '-') {
    int m = digits(s, 2, 2), d = digits(s, 5, 2);
    return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(2000, m);  // a leap year allows --02-29
  }
  return isRealDate(s);
}

bool isClockText(std::string_view s) {
  return s.size() == 5 && digits(s, 0, 2) >= 0 && s[2] == ':' && digits(s, 3, 2) >= 0;
}

bool isYearMonth(std::string_view s) {
  return s.size() == 7 && digits(s, 0, 4) >= 0 && s[4] == '-' && digits(s, 5, 2) >= 0;
}

// Needs a digit on both sides of a point, so "5." and ".5" fail, as does a lone "-". Leading zeros
// count towards maxInt, and a maxFrac of 0 refuses any point.
bool isDecimalText(std::string_view s, bool allowSign, std::size_t maxInt, std::size_t maxFrac) {
  std::size_t i = 0;
  if (allowSign && i < s.size() && s[i] == '-') ++i;
  std::size_t start = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  std::size_t intDigits = i - start;
  if (intDigits < 1 || intDigits > maxInt) return false;
  if (i == s.size()) return true;
  if (s[i] != '.') return false;
  ++i;
  std::size_t fracStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  std::size_t frac = i - fracStart;
  return i == s.size() && frac >= 1 && frac <= maxFrac;
}

// Unlike isTag, this lets the first character be a digit; neither accepts a leading "-".
bool isHandle(std::string_view s) {
  if (s.empty() || !(isLower(s[0]) || isDigit(s[0]))) return false;
  for (char c : s)
    if (!(isLower(c) || isDigit(c) || c == '-')) return false;
  return true;
}

bool isTag(std::string_view s) {
  if (s.empty() || !isLower(s[0])) return false;
  for (char c : s)
    if (!(isLower(c) || isDigit(c) || c == '-')) return false;
  return true;
}

bool isGroupKey(std::string_view s) { return s.size() <= 24 && isTag(s); }

bool isRank(std::string_view s) {
  return allChars(s, 1, 64, [](char c) { return isDigit(c) || isLower(c) || isUpper(c); });
}

bool isPlanningKey(std::string_view s) {
  return allChars(s, 1, 80, [](char c) { return isWordChar(c) || c == '-'; });
}

bool isCurrency(std::string_view s) { return allChars(s, 3, 3, isUpper); }

bool isIsin(std::string_view s) {
  if (s.size() != 12 || !isUpper(s[0]) || !isUpper(s[1]) || !isDigit(s[11])) return false;
  for (std::size_t i = 2; i < 11; ++i)
    if (!(isUpper(s[i]) || isDigit(s[i]))) return false;
  return true;
}

bool isPin(std::string_view s) {
  return s.size() == 42 && s[0] == 'r' && s[1] == ':' &&
         allChars(s.substr(2), 40, 40, [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); });
}

bool holdsAccountId(std::string_view s) {
  // A word boundary on both sides: \b[UF]\d{6,9}\b
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 'U' && s[i] != 'F') continue;
    if (i > 0 && isWordChar(s[i - 1])) continue;
    std::size_t j = i + 1;
    while (j < s.size() && isDigit(s[j])) ++j;
    // The digit run is taken whole, so ten digits fail instead of matching on their first nine.
    // "U1234567" matches, while "XU1234567" was already skipped for the letter before it.
    std::size_t n = j - i - 1;
    if (n >= 6 && n <= 9 && (j == s.size() || !isWordChar(s[j]))) return true;
  }
  return false;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Reads a year, then an optional month, day and time; missing parts take the first month, first
// day and midnight. Use out only when the result is true, because its flags are set before the
// later checks can fail.
bool parseEsDateTime(std::string_view s, DateTimeParse& out) {
  std::size_t i = 0;
  std::int64_t year;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    int y = digits(s, 1, 6);
    // A year of six digits needs a sign, and "-000000" is refused because year zero has no
    // negative form.
    if (y < 0 || (s[0] == '-' && y == 0)) return false;
    year = s[0] == '-' ? -y : y;
    i = 7;
  } else {
    int y = digits(s, 0, 4);
    if (y < 0) return false;
    year = y;
    i = 4;
  }
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, millis = 0;
  if (i < s.size() && s[i] == '-') {
    month = digits(s, i + 1, 2);
    if (month < 0) return false;
    i += 3;
    if (i < s.size() && s[i] == '-') {
      day = digits(s, i + 1, 2);
      if (day < 0) return false;
      i += 3;
    }
  }
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(static_cast<int>(year), month)) return false;
  out.dateOnly = i == s.size();
  // A date alone counts as UTC. A time without an offset leaves this false, and ms then holds the
  // clock time as if it were UTC.
  out.hasOffset = out.dateOnly;
  std::int64_t offsetMinutes = 0;
  if (!out.dateOnly) {
    if (s[i] != 'T') return false;
    hour = digits(s, i + 1, 2);
    if (hour < 0 || i + 3 >= s.size() || s[i + 3] != ':') return false;
    minute = digits(s, i + 4, 2);
    if (minute < 0) return false;
    i += 6;
    if (i < s.size() && s[i] == ':') {
      second = digits(s, i + 1, 2);
      if (second < 0) return false;
      i += 3;
      if (i < s.size() && s[i] == '.') {
        std::size_t start = ++i;
        while (i < s.size() && isDigit(s[i])) ++i;
        std::size_t n = i - start;
        if (n == 0) return false;
        int scale = 100;
        // The first three digits give the milliseconds and the rest are dropped: ".5" gives 500
        // and ".1234" gives 123.
        for (std::size_t k = 0; k < n && k < 3; ++k, scale /= 10) millis += (s[start + k] - '0') * scale;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    if (i < s.size()) {
      if (s[i] == 'Z') {
        ++i;
      } else if (s[i] == '+' || s[i] == '-') {
        int oh = digits(s, i + 1, 2);
        if (oh < 0 || i + 3 >= s.size() || s[i + 3] != ':') return false;
        int om = digits(s, i + 4, 2);
        if (om < 0 || oh > 23 || om > 59) return false;
        offsetMinutes = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
        i += 6;
      } else {
        return false;
      }
      out.hasOffset = true;
    }
    // Anything left after the offset makes the text invalid.
    if (i != s.size()) return false;
  }
  std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // The offset is subtracted to reach UTC. With days at 1, the time 00:00:01.5 and the offset
  // +01:00, this is (1440 - 60) * 60000 + 1000 + 500 = 82801500.
  out.ms = ((days * 24 + hour) * 60 + minute - offsetMinutes) * 60000 + second * 1000 + millis;
  // Years of six digits can exceed this range, so a well-formed text such as "+999999-01-01" still
  // fails here.
  constexpr std::int64_t kLimit = 8640000000000000;  // the range of a JavaScript Date
  return out.ms >= -kLimit && out.ms <= kLimit;
}

}  // namespace sarn::textrule

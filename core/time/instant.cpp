/*
 * Turns instant texts into epoch milliseconds, cuts them into date, clock and offset, and writes a
 * moment back as UTC text. momentOf does all the validation; the cutting functions go by character
 * position, so their results mean something only for text it has accepted.
 */
#include "time/instant.h"

#include <cstdio>

#include "text/dates.h"

namespace sarn::time {
namespace {

bool digitsAt(std::string_view s, size_t pos, size_t count) {
  if (pos + count > s.size()) return false;
  for (size_t i = pos; i < pos + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Converts without looking, so the characters must already have passed digitsAt or isValidDate.
int numberAt(std::string_view s, size_t pos, size_t count) {
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

}  // namespace

// The shortest instant is 17 characters, 16 for date and minute plus a Z, which also makes the
// read of s[16] below valid.
std::optional<std::int64_t> momentOf(std::string_view s) {
  // YYYY-MM-DDTHH:MM
  if (s.size() < 17 || !isValidDate(s.substr(0, 10)) || s[10] != 'T' || !digitsAt(s, 11, 2) ||
      s[13] != ':' || !digitsAt(s, 14, 2))
    return std::nullopt;
  const int hh = numberAt(s, 11, 2), mm = numberAt(s, 14, 2);
  int ss = 0;
  size_t pos = 16;
  if (s[pos] == ':') {
    if (!digitsAt(s, pos + 1, 2)) return std::nullopt;
    ss = numberAt(s, pos + 1, 2);
    pos += 3;
  }
  if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
  std::int64_t offsetMinutes = 0;
  // Both offset forms must end exactly at the end of the text, so anything trailing is rejected,
  // and so is a missing offset.
  if (pos + 1 == s.size() && s[pos] == 'Z') {
    offsetMinutes = 0;
  } else if (pos + 6 == s.size() && (s[pos] == '+' || s[pos] == '-') && digitsAt(s, pos + 1, 2) &&
             s[pos + 3] == ':' && digitsAt(s, pos + 4, 2)) {
    const int oh = numberAt(s, pos + 1, 2), om = numberAt(s, pos + 4, 2);
    if (oh > 23 || om > 59) return std::nullopt;
    // The sign covers hours and minutes together: -03:30 is -210, not -180 + 30.
    offsetMinutes = (s[pos] == '-' ? -1 : 1) * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  const std::int64_t days = daysFromCivil(numberAt(s, 0, 4), static_cast<unsigned>(numberAt(s, 5, 2)),
                                          static_cast<unsigned>(numberAt(s, 8, 2)));
  const std::int64_t local = ((days * 24 + hh) * 60 + mm) * 60 + ss;
  // Local time is ahead of UTC by the offset, so it is subtracted: 10:00+02:00 becomes 08:00Z.
  return (local - offsetMinutes * 60) * 1000;
}

std::string datePart(std::string_view instant) { return std::string(instant.substr(0, 10)); }

std::string clockPart(std::string_view instant) {
  return instant.size() >= 16 ? std::string(instant.substr(11, 5)) : std::string();
}

std::string clockAndOffset(std::string_view instant) {
  return instant.size() > 11 ? std::string(instant.substr(11)) : std::string();
}

std::string offsetPart(std::string_view instant) {
  if (!instant.empty() && instant.back() == 'Z') return "Z";
  return instant.size() >= 6 ? std::string(instant.substr(instant.size() - 6)) : std::string();
}

std::string utcInstant(std::int64_t ms) {
  // Plain division rounds towards zero, so moments before 1970 are rounded down by hand. For -1 ms
  // this gives second -1, day -1 and rest 86399, written as 1969-12-31T23:59:59Z; otherwise the
  // rest would be negative.
  std::int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  std::int64_t rest = secs - days * 86400;
  const CivilDate d = civilFromDays(days);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02dZ", makeDate(d.y, static_cast<int>(d.m), static_cast<int>(d.d)).c_str(),
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return buf;
}

}  // namespace sarn::time

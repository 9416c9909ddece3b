/*
 * Converts between a wall-clock text with its UTC offset and epoch milliseconds, and finds the
 * offset the system zone has at a given reading. parseOffset decides which offsets count:
 * joinLocalAndOffset refuses through it and instantMs subtracts its minutes. Joining checks the
 * shape, then the clock ranges, then the offset, and throws a sentence for the first that fails;
 * splitting just cuts the text and checks nothing.
 */
#include "text/instants.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "records/op_error.h"
#include "text/dates.h"
#include "text/local_time.h"
#include "text/textutil.h"

namespace sarn {

using textutil::isDigit;

namespace {

bool twoDigits(std::string_view s, std::size_t at) {
  return at + 2 <= s.size() && isDigit(s[at]) && isDigit(s[at + 1]);
}
// Does no checking of its own: the caller must already know that both characters exist and are
// digits.
int twoAt(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

// Minutes east of UTC of `±HH:MM` (hours 00…14, minutes 00…59, +14:00 at most).
std::optional<int> parseOffset(std::string_view o) {
  if (o == "Z") return 0;
  if (o.size() != 6 || (o[0] != '+' && o[0] != '-') || !twoDigits(o, 1) || o[3] != ':' ||
      !twoDigits(o, 4))
    return std::nullopt;
  const int h = twoAt(o, 1);
  const int m = twoAt(o, 4);
  // The limit holds for both signs, so -14:00 passes and +14:01 does not.
  if (h > 14 || m > 59 || (h == 14 && m != 0)) return std::nullopt;
  return (o[0] == '-' ? -1 : 1) * (h * 60 + m);
}

}  // namespace

std::string offsetText(int minutesEast) {
  // Hours and minutes are taken from the absolute value, so -330 becomes -05:30.
  const int a = minutesEast < 0 ? -minutesEast : minutesEast;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutesEast < 0 ? '-' : '+', a / 60 % 100,
                a % 60);
  return buf;
}

std::string offsetAt(std::string_view date, std::string_view hhmm) {
  // Once this passes, the fixed positions read below are known to hold digits.
  if (!isValidDate(date.substr(0, 10)))
    throw std::invalid_argument("Not a date: " + std::string(date));
  const int y = std::atoi(std::string(date.substr(0, 4)).c_str());
  const int m = twoAt(date, 5);
  const int d = twoAt(date, 8);
  // A total of a day or more wraps round within the same date: 1530 minutes become 90, which is
  // 01:30.
  const std::int64_t minutes = clockMinutes(hhmm) % (24 * 60);
  return offsetText(
      localtime::utcOffsetMinutes(y, m, d, static_cast<int>(minutes / 60), minutes % 60));
}

std::string joinLocalAndOffset(std::string_view local, std::string_view offset) {
  const bool shapeOk = (local.size() == 16 || local.size() == 19) &&
                       isValidDate(local.substr(0, 10)) && local[10] == 'T' &&
                       twoDigits(local, 11) && local[13] == ':' && twoDigits(local, 14) &&
                       (local.size() == 16 || (local[16] == ':' && twoDigits(local, 17)));
  if (!shapeOk) throw OpError("invalid", "Choose a valid date and time.");
  if (twoAt(local, 11) > 23 || twoAt(local, 14) > 59 ||
      (local.size() == 19 && twoAt(local, 17) > 59))
    throw OpError("invalid", "Choose a valid clock time.");
  // Z is rewritten so that every joined instant ends in a six-character offset.
  const std::string_view o = offset == "Z" ? std::string_view("+00:00") : offset;
  if (!parseOffset(o))
    throw OpError("invalid", "Use a UTC offset such as +02:00, from -14:00 to +14:00.");
  std::string out(local.substr(0, 16));
  out += ':';
  out += local.size() == 19 ? std::string(local.substr(17, 2)) : std::string("00");
  out += o;
  return out;
}

LocalAndOffset splitLocalAndOffset(std::string_view instant) {
  LocalAndOffset out;
  out.local = std::string(instant.substr(0, 19));
  if (!instant.empty() && instant.back() == 'Z')
    out.offset = "+00:00";
  else
    out.offset = std::string(instant.size() >= 6 ? instant.substr(instant.size() - 6) : instant);
  return out;
}

std::optional<std::int64_t> instantMs(std::string_view instant) {
  const std::size_t cut = !instant.empty() && instant.back() == 'Z' ? instant.size() - 1
                          : instant.size() >= 6                     ? instant.size() - 6
                                                                    : 0;
  if (cut < 10) return std::nullopt;
  auto naive = parseNaive(instant.substr(0, cut));
  auto offset = parseOffset(instant.substr(cut));
  // parseNaive lets month 13 roll into the next January, so the date needs its own check.
  if (!naive || !offset || !isValidDate(instant.substr(0, 10))) return std::nullopt;
  // 12:00 at +02:00 is 10:00 UTC, hence the subtraction.
  return *naive - static_cast<std::int64_t>(*offset) * 60000;
}

}  // namespace sarn

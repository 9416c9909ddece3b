/*
 * Reads typed durations into whole minutes and writes minutes or seconds back as text.
 * parseDuration lower-cases the input and strips its spaces before rawMinutes tries the notations
 * in a fixed order: a colon, an h, a trailing m or min, then a bare number. The formatters make
 * the value whole first and take the hour and minute parts from that one number, so the parts
 * cannot disagree.
 */
#include "text/durations.h"

#include <cmath>
#include <cstdio>

#include "json/json.h"
#include "text/textutil.h"

namespace sarn {

using textutil::allDigits;
using textutil::decimalNumber;
using textutil::isDigit;
using textutil::jsRound;
using textutil::wholeText;

namespace {

std::optional<double> rawMinutes(const std::string& s) {
  if (s.empty()) return std::nullopt;
  // H:MM (minutes not range-checked: 1:75 is 135)
  const std::size_t colon = s.find(':');
  if (colon != std::string::npos) {
    const std::string h = s.substr(0, colon);
    const std::string m = s.substr(colon + 1);
    if (h.size() > 2 || m.size() != 2 || !allDigits(h) || !allDigits(m)) return std::nullopt;
    return std::stod(h) * 60 + std::stod(m);
  }
  // number h [minutes [m]]
  const std::size_t h = s.find('h');
  if (h != std::string::npos) {
    auto hours = decimalNumber(std::string_view(s).substr(0, h));
    if (!hours) return std::nullopt;
    std::string rest = s.substr(h + 1);
    // A lone "m" after the h is kept, so "2h5m" gives 125 while "2hm" fails the digit check below.
    if (rest.size() > 1 && rest.back() == 'm') rest.pop_back();
    if (rest.empty()) return *hours * 60;
    if (rest.size() > 2 || !allDigits(rest)) return std::nullopt;
    return *hours * 60 + std::stod(rest);
  }
  // digits m / digits min
  std::string_view body = s;
  if (body.size() > 3 && body.substr(body.size() - 3) == "min")
    body.remove_suffix(3);
  else if (!body.empty() && body.back() == 'm')
    body.remove_suffix(1);
  if (body.size() != s.size()) {
    if (!allDigits(body)) return std::nullopt;
    return decimalNumber(body);
  }
  // a bare number: decimals and small whole numbers are hours, the rest minutes
  auto n = decimalNumber(s);
  if (!n) return std::nullopt;
  // So 12 becomes 720 minutes, 13 stays 13 and 1.5 becomes 90.
  if (!allDigits(s) || *n <= 12) return *n * 60;
  return *n;
}

std::string pad2(double n) {
  std::string t = wholeText(n);
  return t.size() < 2 ? "0" + t : t;
}

}  // namespace

std::optional<std::int64_t> parseDuration(std::string_view text) {
  const std::string s = textutil::lower(textutil::removeSpaces(text));
  auto minutes = rawMinutes(s);
  if (!minutes || !std::isfinite(*minutes) || !(*minutes > 0)) return std::nullopt;
  const double rounded = jsRound(*minutes);
  // Beyond this a count of minutes is no longer exact.
  if (rounded > textutil::kMaxSafeInteger) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::string clockDuration(double minutes) {
  const double m = jsRound(minutes);
  const double a = std::fabs(m);
  const double h = std::floor(a / 60);
  // The sign is written apart and the parts come from the absolute value, so -90 gives -1:30 where
  // flooring it directly would start from -2 hours.
  std::string out = m < 0 ? "-" : "";
  out += wholeText(h);
  out += ':';
  out += pad2(a - h * 60);
  return out;
}

std::string elapsedText(double seconds) {
  double s = std::trunc(seconds);
  if (!(s > 0)) s = 0;  // also catches NaN
  const double h = std::floor(s / 3600);
  const double m = std::floor((s - h * 3600) / 60);
  // 3725 seconds split into 1, 2 and 5 and read 1:02:05.
  return wholeText(h) + ":" + pad2(m) + ":" + pad2(s - h * 3600 - m * 60);
}

std::string minutesText(double minutes) {
  const double m = jsRound(minutes);
  // The limit is tested after rounding, so 59.6 reads "1 h 00" and not "60 min".
  if (m < 60) return wholeText(m) + " min";
  const double h = std::floor(m / 60);
  return wholeText(h) + " h " + pad2(m - h * 60);
}

std::string durationLabel(double minutes) {
  const double m = jsRound(minutes);
  if (m < 60) return wholeText(m) + " min";
  // Rounds to hundredths of an hour: 100 minutes are 1.67.
  const double hours = jsRound(m / 60 * 100) / 100;
  std::string text = numberText(hours);
  for (char& c : text)
    if (c == '.') c = ',';
  return text + " h";
}

}  // namespace sarn

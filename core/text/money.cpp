/*
 * Formats cents and hours with a decimal comma and reads euro amounts back into whole cents. The
 * text form of parseMoney strips spaces and euro signs, takes off a leading minus, and decides
 * from the separators present which one is decimal before it converts any digits. Both forms of
 * parseMoney end in checked, which refuses a count of cents too large for a double to hold
 * exactly.
 */
#include "text/money.h"

#include <cmath>
#include <vector>

#include "json/json.h"
#include "text/textutil.h"

namespace sarn {

using textutil::jsRound;
using textutil::kMaxSafeInteger;
using textutil::wholeText;

namespace {

constexpr std::string_view kMinus = "\xE2\x88\x92";  // U+2212
constexpr std::string_view kEuro = "\xE2\x82\xAC";   // U+20AC

// Empty parts are kept, so "5," gives "5" and "", and a text without the separator comes back as a
// single part.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

std::string without(const std::string& s, char c) {
  std::string out;
  for (char x : s)
    if (x != c) out += x;
  return out;
}

// Callers pass whole cents; the cast would drop a fraction without rounding.
std::optional<std::int64_t> checked(double cents) {
  if (!std::isfinite(cents) || std::fabs(cents) > kMaxSafeInteger) return std::nullopt;
  return static_cast<std::int64_t>(cents);
}

}  // namespace

std::string moneyText(double cents, const MoneyTextOptions& options) {
  const bool negative = cents < 0;
  // Rounding the absolute value treats both signs alike: -2.5 cents become 3 and read as minus
  // 0,03.
  const double rounded = jsRound(std::fabs(cents));
  const double euros = std::floor(rounded / 100);
  const double rest = rounded - euros * 100;
  std::string digits = wholeText(euros);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in wherever a multiple of three digits is left: 1234567 gets one before the 2 and
    // one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  std::string out;
  if (negative)
    out += kMinus;
  else if (options.sign && cents > 0)
    out += '+';
  out += grouped;
  if (!options.whole) {
    out += ',';
    if (rest < 10) out += '0';
    out += wholeText(rest);
  }
  if (!options.noSymbol) (out += ' ') += kEuro;
  return out;
}

std::string hoursText(double hours, bool oneDecimal) {
  std::string text =
      oneDecimal ? textutil::toFixed(hours, 1) : numberText(jsRound(hours * 100) / 100);
  for (char& c : text)
    if (c == '.') c = ',';
  return text + " h";
}

std::optional<std::int64_t> parseMoney(double euros) {
  if (!std::isfinite(euros)) return std::nullopt;
  // The product can land just beside the whole cent, as 0.29 * 100 does below 29, so it is rounded
  // before the cast.
  return checked(jsRound(euros * 100));
}

std::optional<std::int64_t> parseMoney(std::string_view input) {
  std::string s;
  for (std::size_t i = 0; i < input.size();) {
    if (input.substr(i, kEuro.size()) == kEuro) {
      i += kEuro.size();
      continue;
    }
    const std::size_t from = i;
    // decode moves i past one character, so from and i enclose all its bytes.
    if (!textutil::isSpace(textutil::decode(input, i))) s.append(input.substr(from, i - from));
  }
  const std::size_t minus = s.find(kMinus);
  // Only the first U+2212 is turned into "-"; a second one fails the character check below.
  if (minus != std::string::npos) s.replace(minus, kMinus.size(), 1, '-');
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  for (char c : s)
    if (!textutil::isDigit(c) && c != '.' && c != ',') return std::nullopt;

  const bool comma = s.find(',') != std::string::npos;
  const bool dot = s.find('.') != std::string::npos;
  std::string integer;
  std::string decimals;
  if (comma && dot) {
    // With both separators present the last one is decimal and the other groups thousands, so
    // "1.234,56" and "1,234.56" both give 123456 cents.
    const char decimal = s.rfind(',') > s.rfind('.') ? ',' : '.';
    const auto parts = split(without(s, decimal == ',' ? '.' : ','), decimal);
    if (parts.size() != 2) return std::nullopt;
    integer = parts[0];
    decimals = parts[1];
  } else if (comma) {
    const auto parts = split(s, ',');
    if (parts.size() != 2) return std::nullopt;
    integer = parts[0];
    decimals = parts[1];
  } else if (dot) {
    const auto parts = split(s, '.');
    // A single dot before exactly three digits groups thousands: "1.234" is 1234 euros, "1.23" is
    // 123 cents, and "0.123" counts as decimals and is refused below for having three.
    if (parts.size() > 2 ||
        (parts[1].size() == 3 && !parts[0].empty() && parts[0] != "0")) {
      integer = without(s, '.');
    } else {
      integer = parts[0];
      decimals = parts[1];
    }
  } else {
    integer = s;
  }
  if (integer.empty() && decimals.empty()) return std::nullopt;
  if ((!integer.empty() && !textutil::allDigits(integer)) ||
      (!decimals.empty() && !textutil::allDigits(decimals)) || decimals.size() > 2)
    return std::nullopt;
  // Leading zeros carry no value; a longer integer part cannot be exact.
  const std::size_t firstDigit = integer.find_first_not_of('0');
  if (firstDigit != std::string::npos && integer.size() - firstDigit > 16) return std::nullopt;
  const double euros = integer.empty() ? 0 : std::strtod(integer.c_str(), nullptr);
  while (decimals.size() < 2) decimals += '0';
  // For "12,5" the decimals are "50" by now, which gives 1200 + 50 = 1250. Both terms are whole,
  // so no rounding is needed.
  const double cents = euros * 100 + std::strtod(decimals.c_str(), nullptr);
  auto out = checked(cents);
  if (!out) return std::nullopt;
  return negative ? -*out : *out;
}

}  // namespace sarn

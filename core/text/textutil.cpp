/*
 * Walks UTF-8 text one code point at a time and builds trimming, lower-casing, space handling,
 * tokenising and UTF-16 counting on that walk. The loops let decode move an index, classify the
 * result, and then work with the original bytes between the old and new index, so malformed input
 * is carried through unchanged. The remaining functions read decimal numbers and write doubles as
 * text with JavaScript's rounding. Nothing is kept between calls.
 */
#include "text/textutil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "json/json.h"

namespace sarn::textutil {

// The caller must pass `i` below `s.size()`, since the first byte is read unchecked.
char32_t decode(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text uses up one byte, so the bytes after it are decoded
  // on their own.
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are malformed.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by sequence length: the bytes C0 80 give cp 0, below the two-byte minimum
  // 0x80, so they are refused.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

bool isSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!isSpace(decode(s, next))) break;
    begin = next;
  }
  // `end` moves past each character that is not white space, so inner spaces survive and trailing
  // ones are cut. The result is a view into the caller's text.
  std::size_t end = begin;
  for (std::size_t i = begin; i < s.size();) {
    if (!isSpace(decode(s, i))) end = i;
  }
  return s.substr(begin, end - begin);
}

namespace {

char32_t lowerOf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  // U+00D7 is the multiplication sign and sits among the capitals without a lower-case form.
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
  // Capitals are even here and their small letters follow, so setting the low bit maps U+010C to
  // U+010D and leaves U+010D alone. U+0130 stays as it is.
  if (c >= 0x100 && c <= 0x137 && c != 0x130) return c | 1;
  // In this block the capitals are the odd ones, so U+0139 becomes U+013A; U+0179 to U+017E work
  // the same way.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  return c;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t from = i;
    const char32_t c = decode(s, i);
    const char32_t l = lowerOf(c);
    if (l == c) {
      out.append(s.substr(from, i - from));  // keeps malformed bytes as they are
    } else {
      append(out, l);
    }
  }
  return out;
}

std::string foldSpaces(std::string_view s) {
  std::string out;
  bool inSpace = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t from = i;
    if (isSpace(decode(s, i))) {
      // Leading and trailing runs also leave one space; nothing is trimmed here.
      if (!inSpace) out += ' ';
      inSpace = true;
    } else {
      out.append(s.substr(from, i - from));
      inSpace = false;
    }
  }
  return out;
}

std::string removeSpaces(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t from = i;
    if (!isSpace(decode(s, i))) out.append(s.substr(from, i - from));
  }
  return out;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  // Code points from U+10000 up take a surrogate pair, hence two units; a malformed byte counts as
  // one.
  for (std::size_t i = 0; i < s.size();) n += decode(s, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::vector<Token> tokenize(std::string_view s, std::size_t offset) {
  std::vector<Token> out;
  // Scanning starts at `offset`, yet token positions stay relative to the start of `s`.
  std::size_t i = offset;
  while (i < s.size()) {
    std::size_t from = i;
    if (isSpace(decode(s, i))) continue;
    std::size_t end = i;
    while (end < s.size()) {
      std::size_t next = end;
      if (isSpace(decode(s, next))) break;
      end = next;
    }
    out.push_back(Token{std::string(s.substr(from, end - from)), from, end});
    i = end;
  }
  return out;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

std::optional<double> decimalNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  // A leading digit is required and a separator needs digits after it: "1,5" gives 1.5, while ".5"
  // and "5." give nothing.
  if (i == 0) return std::nullopt;
  std::string text(s.substr(0, i));
  if (i < s.size()) {
    if (s[i] != '.' && s[i] != ',') return std::nullopt;
    const std::string_view frac = s.substr(i + 1);
    if (!allDigits(frac)) return std::nullopt;
    text += '.';
    text += frac;
  }
  return std::strtod(text.c_str(), nullptr);
}

double jsRound(double x) {
  if (!std::isfinite(x)) return x;
  const double f = std::floor(x);
  // Comparing the fraction avoids adding 0.5 first, which would round 0.49999999999999994 up to 1.
  // For -2.5 the floor is -3 and the fraction 0.5, giving -2.
  return x - f >= 0.5 ? f + 1 : f;
}

std::string toFixed(double x, int digits) {
  if (!std::isfinite(x) || std::fabs(x) >= 1e21) return numberText(x);
  const bool negative = x < 0;
  // The magnitude is rounded and the sign put back at the end, so ties move away from zero: -2.5
  // with no digits gives "-3".
  const double a = std::fabs(x);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", digits, a);
  std::string out = buf;
  // The C library breaks exact ties towards even; JavaScript takes the larger
  // neighbour. A tie is exactly representable, so the scaled product is exact.
  const double scale = std::pow(10.0, digits);
  const double t = a * scale;
  // fma exposes the rounding error of the product. 1.45 * 10 comes out as 14.5 although the stored
  // 1.45 is slightly smaller, so it is no real tie and keeps "1.4".
  if (t < kMaxSafeInteger && t - std::floor(t) == 0.5 && std::fma(a, scale, -t) == 0.0) {
    std::string n = wholeText(std::floor(t) + 1);
    if (digits > 0) {
      // Zeros are added until one digit stands before the point: 0.125 with two digits gives 12.5,
      // then "13", "013" and "0.13".
      if (n.size() <= static_cast<std::size_t>(digits))
        n.insert(0, static_cast<std::size_t>(digits) + 1 - n.size(), '0');
      n.insert(n.size() - static_cast<std::size_t>(digits), 1, '.');
    }
    out = n;
  }
  return negative ? "-" + out : out;
}

std::string wholeText(double x) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", x);
  return buf;
}

}  // namespace sarn::textutil

#include "json/json.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sarn {
namespace {

// Bytes JSON.stringify writes escaped: control characters, '"' and '\\'.
constexpr bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Copies stretches of plain bytes in one append and stops only at a byte that needs escaping.
// Bytes of 0x80 and more are plain here, so UTF-8 text goes out as it came.
void writeString(std::string& out, std::string_view s) {
  out.push_back('"');
  const char* run = s.data();  // the start of the bytes not written yet
  const char* end = s.data() + s.size();
  for (const char* p = run; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!needsEscape(c)) continue;
    out.append(run, static_cast<size_t>(p - run));
    run = p + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  out.append(run, static_cast<size_t>(end - run));
  out.push_back('"');
}

// Does nothing for compact output. With indent 2 at depth 3 it writes a line break and six spaces.
void newline(std::string& out, int indent, int depth) {
  if (indent <= 0) return;
  out.push_back('\n');
  out.append(static_cast<size_t>(indent * depth), ' ');
}

// Calls itself for each nested value; `depth` serves only the indentation.
void write(std::string& out, const Json& v, int indent, int depth) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(v.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      // Read as unsigned, because a value above the signed 64-bit maximum would otherwise come out
      // negative.
      out += std::to_string(v.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      out += numberText(v.get<double>());
      return;
    case Json::value_t::string:
      writeString(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::binary:
      // JSON has no binary type, so null keeps the text well-formed.
      out += "null";
      return;
    case Json::value_t::array: {
      // Empty containers stay on one line even when indenting.
      if (v.empty()) { out += "[]"; return; }
      out.push_back('[');
      bool first = true;
      for (const auto& item : v) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, depth + 1);
        write(out, item, indent, depth + 1);
      }
      // One level less than the items, so the bracket lines up with the line that opened it.
      newline(out, indent, depth);
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      if (v.empty()) { out += "{}"; return; }
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, depth + 1);
        writeString(out, it.key());
        out.push_back(':');
        if (indent > 0) out.push_back(' ');
        write(out, it.value(), indent, depth + 1);
      }
      newline(out, indent, depth);
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string numberText(double value) {
  // JSON has no form for NaN or infinity.
  if (std::isnan(value) || std::isinf(value)) return "null";
  // Also catches negative zero, which compares equal to 0 and so loses its sign.
  if (value == 0) return "0";
  // Shortest round-trip digits and decimal exponent.
  // Shortest scientific form that reads back to the same double. (The
  // WebAssembly toolchain's library has no floating-point to_chars.)
  char buf[64];
  // Precision p prints p + 1 digits, and 17 significant digits are enough for any double, so the
  // last round succeeds if no earlier one did. 0.25 fails as "2e-01" and stops at "2.5e-01".
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  std::string sci(buf);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  auto ePos = sci.find('e');
  std::string mantissa = sci.substr(0, ePos);
  // stoi accepts the sign and the leading zero: "+02" gives 2.
  int exponent = std::stoi(sci.substr(ePos + 1));
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // k counts the digits and n says where the decimal point falls among them: 85.5 is 8.55e+01, so
  // its digits are 855, k is 3 and n is 2.
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;
  std::string out = negative ? "-" : "";
  // A whole number of up to 21 digits, padded with zeros: 1200 has the digits 12 and n 4, so two
  // zeros follow.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 855 with n 2 gives "85.5".
    out += digits.substr(0, static_cast<size_t>(n));
    out.push_back('.');
    out += digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    // Small fractions down to 0.000001: 0.05 has the digit 5 and n -1, so one zero goes between
    // the point and the digit.
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    // The rest needs an exponent, written with its sign and without padding: "1e+21", "1.5e-7".
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

std::string stringify(const Json& value) { return stringify(value, 0); }

// Appends to the caller's text in the compact form, without building a string in between.
void appendJson(std::string& out, const Json& value) { write(out, value, 0, 0); }

void appendQuoted(std::string& out, std::string_view text) { writeString(out, text); }

std::string stringify(const Json& value, int indent) {
  std::string out;
  write(out, value, indent, 0);
  return out;
}

namespace {
// Copying, comparing and writing values recurse once per level, so text nested
// deeper than this is refused before it is parsed (the WebAssembly stack is small).
constexpr int kMaxDepth = 512;

// Only counts brackets outside strings and checks nothing else; malformed text may even take the
// count below zero, and is left to the parsers to refuse.
bool nestedTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // 512 open levels pass and the 513th is refused.
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}
}  // namespace

namespace {

// A direct reader for well-formed JSON text, which is most of what crosses
// into the core (whole vault documents among it). It builds exactly the values
// nlohmann's parser builds (non-negative integers unsigned, negative ones
// signed, others double; a repeated key keeps its first place and its last
// value) and gives up on anything else, malformed text included; the caller
// then lets nlohmann's parser decide, so its errors and messages stay the same.
class DirectReader {
 public:
  // Keeps pointers into the text, so the text must outlive the reader.
  explicit DirectReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Anything but white space after the value makes it fail. On failure `out` may be half built and
  // must not be used.
  bool read(Json& out) {
    space();
    if (!value(out)) return false;
    space();
    return p_ == end_;
  }

 private:
  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    // The length is compared first, so the view never reaches past the end of the text.
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(Json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return nested(out, &DirectReader::object);
      case '[': return nested(out, &DirectReader::array);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return number(out);
    }
  }

  // An object or a list one level deeper; text nested too deep is left to
  // the caller, which refuses it before anything else reads it.
  bool nested(Json& out, bool (DirectReader::*read)(Json&)) {
    if (++depth_ > kMaxDepth) return false;
    const bool read_ = (this->*read)(out);
    --depth_;
    return read_;
  }

  bool object(Json& out) {
    ++p_;  // {
    out = Json::object();
    space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    // Members are gathered first, on one stack shared by every object being
    // read: the object's own list holds constant keys, so growing it would
    // copy every value already in it, and a list of its own per object would
    // be allocated and grown for each of thousands of records.
    const std::size_t first = members_.size();
    std::uint64_t seen = 0;  // one bit per length and first byte of the keys read
    auto done = [&] {
      auto& list = out.get_ref<Json::object_t&>();
      list.reserve(members_.size() - first);
      for (auto it = members_.begin() + static_cast<std::ptrdiff_t>(first); it != members_.end(); ++it)
        list.emplace_back(std::move(it->first), std::move(it->second));
      members_.resize(first);
      return true;
    };
    while (true) {
      std::string key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      space();
      Json item;
      if (!value(item)) return false;
      // A key can only repeat one whose length and first byte it shares:
      // most keys of an object are told apart by those without comparing.
      const std::uint64_t bit = std::uint64_t{1} << ((key.size() * 7 + (key.empty() ? 0 : key[0])) & 63);
      auto same = members_.end();
      if (seen & bit) {
        const auto from = members_.begin() + static_cast<std::ptrdiff_t>(first);
        same = std::find_if(from, members_.end(), [&key](const auto& m) { return m.first == key; });
      }
      seen |= bit;
      if (same == members_.end()) members_.emplace_back(std::move(key), std::move(item));
      else same->second = std::move(item);
      space();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return done();
      }
      if (*p_ != ',') return false;
      ++p_;
      space();
    }
  }

  bool array(Json& out) {
    ++p_;  // [
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      // Each item is read straight into its place. The reference stays valid because this array
      // doesn't grow until the item is complete.
      items.emplace_back();
      if (!value(items.back())) return false;
      space();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      space();
    }
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hexadecimal digits after "\u".
  bool unit(unsigned& out) {
    // Checked before any digit is read, so a text cut off inside an escape fails here.
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(p_[i]);
      if (d < 0) return false;
      out = out * 16 + static_cast<unsigned>(d);
    }
    p_ += 4;
    return true;
  }

  // Picks one to four bytes by the size of the code point: U+20AC gives E2 82 AC. The caller has
  // already joined or refused surrogates.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // The length of the well-formed UTF-8 sequence starting at p (a byte of
  // 0x80 or more), or 0.
  size_t utf8Length(const unsigned char* p) const {
    const size_t left = static_cast<size_t>(reinterpret_cast<const unsigned char*>(end_) - p);
    auto in = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };
    const unsigned char c = p[0];
    // Starts at C2 because C0 and C1 could only begin overlong forms of ASCII characters.
    if (in(c, 0xC2, 0xDF)) return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
    if (in(c, 0xE0, 0xEF)) {
      // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
      // encode a surrogate.
      const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      return left >= 3 && in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (in(c, 0xF0, 0xF4)) {
      // After F0, a second byte below 90 would be overlong; after F4, one above 8F would go past
      // U+10FFFF.
      const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      return left >= 4 && in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  // `run` marks the start of the bytes not copied yet. They are appended in one go at the closing
  // quote or before an escape, so a string without escapes takes a single append.
  bool string(std::string& out) {
    ++p_;  // opening quote
    const char* run = p_;
    while (true) {
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, static_cast<size_t>(p_ - run));
        ++p_;
        return true;
      }
      // JSON allows control characters only in escaped form.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const size_t n = utf8Length(reinterpret_cast<const unsigned char*>(p_));
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      if (c != '\\') {
        ++p_;
        continue;
      }
      // What came before the backslash must go out ahead of the decoded character; `run` starts
      // again behind the escape.
      out.append(run, static_cast<size_t>(p_ - run));
      ++p_;
      if (p_ == end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned cp = 0;
          if (!unit(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default: return false;
      }
      run = p_;
    }
  }

  bool number(Json& out) {
    const char* start = p_;
    auto digits = [this] {
      const char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ > from;
    };
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    // Nothing more is taken after a leading zero, so "012" stops before the 1, and the caller
    // fails on finding a digit where a comma, a bracket or the end should be.
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      integral = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      integral = false;
    }
    const std::size_t digitCount = static_cast<std::size_t>(p_ - start) - (negative ? 1 : 0);
    if (integral && digitCount <= 18) {
      // At most 18 digits fit either kind of integer: no range check needed.
      std::uint64_t v = 0;
      for (const char* d = start + (negative ? 1 : 0); d < p_; ++d) v = v * 10 + static_cast<std::uint64_t>(*d - '0');
      if (negative) out = -static_cast<std::int64_t>(v);
      else out = v;
      return true;
    }
    // The strto functions need a terminated string, which a view does not promise.
    const std::string token(start, p_);
    char* stop = nullptr;
    if (integral) {
      // Cleared first, because a successful conversion leaves an older error in place. An integer
      // beyond 64 bits sets it and falls through to the double below, as 18446744073709551616
      // does.
      errno = 0;
      if (negative) {
        const long long v = std::strtoll(token.c_str(), &stop, 10);
        if (errno == 0) {
          out = static_cast<std::int64_t>(v);
          return true;
        }
      } else {
        const unsigned long long v = std::strtoull(token.c_str(), &stop, 10);
        if (errno == 0) {
          out = static_cast<std::uint64_t>(v);
          return true;
        }
      }
    }
    const double v = std::strtod(token.c_str(), &stop);
    if (!std::isfinite(v)) return false;  // out of range: refused with nlohmann's message
    out = v;
    return true;
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;
  std::vector<std::pair<std::string, Json>> members_;  // of the objects being read, innermost last
};

}  // namespace

Json parseJson(std::string_view text) {
  // Well-formed text within the depth limit is read in one pass. Anything
  // else is first checked for its depth, then given to nlohmann's parser,
  // whose errors and messages are the ones answered.
  {
    Json direct;
    if (DirectReader(text).read(direct)) return direct;
  }
  if (nestedTooDeep(text)) throw JsonParseError("Malformed JSON: nested more than 512 levels deep");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::out_of_range& e) {
    throw JsonParseError("Malformed JSON: a number is out of range");
  } catch (const Json::parse_error& e) {
    std::string msg = e.what();
    // nlohmann's messages start with "[json.exception.parse_error.101] "; keep the rest.
    auto pos = msg.find("] ");
    throw JsonParseError("Malformed JSON: " + (pos == std::string::npos ? msg : msg.substr(pos + 2)));
  }
}

}  // namespace sarn

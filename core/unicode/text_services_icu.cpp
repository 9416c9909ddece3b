// Text services on ICU (native builds).
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <mutex>

#include "unicode/text_services.h"
#include "unicode/utf8.h"

namespace sarn::unicode {
namespace {

const icu::Normalizer2& normalizerFor(Form form) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = nullptr;
  switch (form) {
    case Form::NFC: n = icu::Normalizer2::getNFCInstance(status); break;
    case Form::NFD: n = icu::Normalizer2::getNFDInstance(status); break;
    case Form::NFKC: n = icu::Normalizer2::getNFKCInstance(status); break;
    case Form::NFKD: n = icu::Normalizer2::getNFKDInstance(status); break;
  }
  if (U_FAILURE(status) || !n) throw std::runtime_error("Unicode normalization data is missing.");
  return *n;
}

// Decodes UTF-8 the same way everywhere in the core (malformed bytes become
// U+FFFD one at a time). With `offsets`, records the byte offset of every
// UTF-16 unit plus the end, so match positions map back to the UTF-8 text.
icu::UnicodeString decode(std::string_view text, std::vector<size_t>* offsets = nullptr) {
  icu::UnicodeString out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = pos;
    const char32_t cp = nextCodePoint(text, pos);
    out.append(static_cast<UChar32>(cp));
    if (offsets) {
      offsets->push_back(at);
      if (cp > 0xFFFF) offsets->push_back(at);
    }
  }
  if (offsets) offsets->push_back(text.size());
  return out;
}

std::string encode(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// JavaScript's `\s` as a set body (usable inside and outside brackets).
constexpr const char* kJsSpace =
    "\\t\\n\\x{0B}\\f\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}\\x{FEFF}";

// Rewrites what differs between JavaScript's Unicode mode and ICU:
// - `\d` is ASCII digits only and `\s` JavaScript's white space;
// - case-insensitive matching folds one character at a time (simple case
//   folding), where ICU folds literal strings fully ("ß" would match "ss").
//   Separating adjacent literal characters with an empty group makes ICU
//   compare them one at a time too.
std::string toIcuSyntax(std::string_view pattern, bool ignoreCase) {
  std::string out;
  bool inClass = false;
  bool lastWasLiteral = false;
  // Copies from `i` through the closing `close`, for \p{…}, \x{…}, \k<…> and (?<name>.
  auto copyThrough = [&](size_t& i, char close) {
    const size_t end = pattern.find(close, i);
    const size_t stop = end == std::string_view::npos ? pattern.size() - 1 : end;
    out.append(pattern.substr(i, stop - i + 1));
    i = stop;
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char e = pattern[i + 1];
      lastWasLiteral = false;
      if (e == 'd') { out += inClass ? "0-9" : "[0-9]"; ++i; continue; }
      if (e == 's') { out += inClass ? std::string(kJsSpace) : "[" + std::string(kJsSpace) + "]"; ++i; continue; }
      if (!inClass && e == 'D') { out += "[^0-9]"; ++i; continue; }
      if (!inClass && e == 'S') { out += "[^" + std::string(kJsSpace) + "]"; ++i; continue; }
      if ((e == 'p' || e == 'P' || e == 'x' || e == 'u') && i + 2 < pattern.size() && pattern[i + 2] == '{') {
        copyThrough(i, '}');
        continue;
      }
      if (e == 'k' && i + 2 < pattern.size() && pattern[i + 2] == '<') {
        copyThrough(i, '>');
        continue;
      }
      out += '\\';
      out += e;
      ++i;
      continue;
    }
    if (inClass) {
      if (c == ']') inClass = false;
      out += c;
      continue;
    }
    if (c == '[') {
      inClass = true;
      lastWasLiteral = false;
      out += c;
      continue;
    }
    if (c == '(' && i + 2 < pattern.size() && pattern[i + 1] == '?') {  // a group's opening syntax
      lastWasLiteral = false;
      if (pattern[i + 2] == '<' && i + 3 < pattern.size() && pattern[i + 3] != '=' && pattern[i + 3] != '!') {
        copyThrough(i, '>');  // (?<name>
        continue;
      }
      const size_t len = pattern[i + 2] == '<' ? 4 : 3;  // (?<= (?<! or (?: (?= (?!
      out.append(pattern.substr(i, len));
      i += len - 1;
      continue;
    }
    if (c == '{') {  // a quantifier: copied whole
      copyThrough(i, '}');
      lastWasLiteral = false;
      continue;
    }
    if (std::string_view("()|.*+?^$}]").find(c) != std::string_view::npos) {
      out += c;
      lastWasLiteral = false;
      continue;
    }
    // A literal character (a whole UTF-8 sequence).
    size_t next = i;
    nextCodePoint(pattern, next);
    if (ignoreCase && lastWasLiteral) out += "(?:)";
    out.append(pattern.substr(i, next - i));
    i = next - 1;
    lastWasLiteral = true;
  }
  return out;
}

}  // namespace

std::string normalize(std::string_view text, Form form) {
  if (isAscii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = normalizerFor(form).normalize(decode(text), status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalization failed.");
  return encode(out);
}

std::string toLower(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString s = decode(text);
  s.toLower(icu::Locale::getRoot());
  return encode(s);
}

bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

struct Regex::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, unsigned flags) : pattern_(pattern), flags_(flags) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  uint32_t icuFlags = 0;
  if (flags & IgnoreCase) icuFlags |= UREGEX_CASE_INSENSITIVE;
  auto impl = std::make_shared<Impl>();
  impl->pattern.reset(icu::RegexPattern::compile(decode(toIcuSyntax(pattern, (flags & IgnoreCase) != 0)), icuFlags, parseError, status));
  if (U_FAILURE(status) || !impl->pattern)
    throw RegexError("Invalid regular expression /" + pattern_ + "/: " + u_errorName(status));
  impl_ = std::move(impl);
}

bool Regex::test(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString subject = decode(text);
  std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(subject, status));
  if (U_FAILURE(status)) throw std::runtime_error("Regular expression failed to run.");
  const bool found = m->find(status);
  if (U_FAILURE(status)) throw std::runtime_error("Regular expression failed to run.");
  return found;
}

std::vector<Span> Regex::findAll(std::string_view text) const {
  std::vector<size_t> offsets;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString subject = decode(text, &offsets);
  std::unique_ptr<icu::RegexMatcher> m(impl_->pattern->matcher(subject, status));
  if (U_FAILURE(status)) throw std::runtime_error("Regular expression failed to run.");
  std::vector<Span> out;
  while (m->find(status) && U_SUCCESS(status)) {
    const int32_t s = m->start(status);
    const int32_t e = m->end(status);
    out.push_back({offsets[static_cast<size_t>(s)], offsets[static_cast<size_t>(e)]});
  }
  if (U_FAILURE(status)) throw std::runtime_error("Regular expression failed to run.");
  return out;
}

}  // namespace sarn::unicode

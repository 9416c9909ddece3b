#pragma once
// Text services: the Unicode data and the regular expressions the core needs.
// Natively they run on ICU; in the WebAssembly build on the web view's own
// String.prototype.normalize, toLowerCase and RegExp. Both backends answer
// alike (a parity test runs one table of cases through both builds).
//
// All texts are UTF-8. Offsets are UTF-8 byte offsets.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sarn::unicode {

enum class Form { NFC, NFD, NFKC, NFKD };

// Unicode normalization of the whole text.
std::string normalize(std::string_view text, Form form);

// Locale-independent lower case, as String.prototype.toLowerCase.
std::string toLower(std::string_view text);

// Whether the code point is a letter (general category L, `\p{L}`).
bool isLetter(char32_t c);

// Parses a form name ("NFC", "NFD", "NFKC", "NFKD"); throws std::invalid_argument.
Form formFromName(std::string_view name);

struct Span {
  size_t start = 0;  // byte offsets into the searched text
  size_t end = 0;
  bool operator==(const Span&) const = default;
};

struct RegexError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// A regular expression in JavaScript's syntax with the Unicode flag:
// lookbehind, `\p{…}` properties, `\d` as [0-9] and `\s` as JavaScript's
// white space. Compiled once; matching is safe from several threads.
class Regex {
 public:
  enum Flags : unsigned { None = 0, IgnoreCase = 1 };

  // Throws RegexError when the pattern does not compile.
  explicit Regex(std::string_view pattern, unsigned flags = None);

  // Whether the pattern matches anywhere in the text.
  bool test(std::string_view text) const;

  // Every non-overlapping match, left to right (like String.prototype.matchAll).
  std::vector<Span> findAll(std::string_view text) const;

  const std::string& pattern() const { return pattern_; }
  unsigned flags() const { return flags_; }

  struct Impl;

 private:
  std::string pattern_;
  unsigned flags_ = None;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace sarn::unicode

#pragma once
// Small UTF-8 helpers shared by the text grammars. White space and case
// follow JavaScript's rules (`\s`, `trim`, `toLowerCase`) for the characters
// the grammars care about; positions given to the web layer are counted in
// UTF-16 code units, the unit of a JavaScript string index.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarn::textutil {

// Decodes one code point at `i`, advancing `i`. Malformed bytes decode as
// U+FFFD one byte at a time, so every input is walked to its end.
char32_t decode(std::string_view s, std::size_t& i);

// JavaScript's white space (`\s`): ASCII spaces, NBSP, the Unicode space
// separators, line and paragraph separators and the byte-order mark.
bool isSpace(char32_t c);

// Trims JavaScript white space from both ends.
std::string_view trim(std::string_view s);

// Lower-cases ASCII, Latin-1 and Latin Extended-A letters (č, š, ž …). The
// grammars only compare the result against fixed word lists, so letters
// outside these blocks can stay as they are.
std::string lower(std::string_view s);

// Every run of white space folded to one ASCII space.
std::string foldSpaces(std::string_view s);

// Every white-space character removed.
std::string removeSpaces(std::string_view s);

// The number of UTF-16 code units of `s` (a JavaScript string's length).
std::size_t utf16Length(std::string_view s);

// A maximal run of non-white-space characters; `start`/`end` are byte offsets.
struct Token {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
};
std::vector<Token> tokenize(std::string_view s, std::size_t offset = 0);

// ASCII character classes.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLatin(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool allDigits(std::string_view s);

// A number written as digits, optionally followed by `.` or `,` and more
// digits (the decimal comma counts as a point). Nothing for anything else.
std::optional<double> decimalNumber(std::string_view s);

// Math.round: halves go up, towards positive infinity.
double jsRound(double x);

// Number.prototype.toFixed(digits) for values below 1e21.
std::string toFixed(double x, int digits);

// Integer text of a whole double ("%.0f"), exact for safe integers.
std::string wholeText(double x);

// The largest integer a double (and a JavaScript number) holds exactly.
inline constexpr double kMaxSafeInteger = 9007199254740991.0;

}  // namespace sarn::textutil

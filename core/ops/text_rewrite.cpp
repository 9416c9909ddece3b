/*
 * Replaces one handle or tag in note text and copies everything else through as it stands.
 * rewriteToken goes line by line and tracks fenced blocks, rewriteLine cuts inline code spans out
 * of the lines outside them, and rewritePlain finds and compares tokens in what is left. Only
 * rewriteToken holds state across lines: whether a fence is open, its character and its length.
 * Pieces are appended in source order, so a text without a match comes back byte for byte.
 */
#include "ops/text_rewrite.h"

#include "ops/support.h"
#include "unicode/text_services.h"

namespace sarn::ops {

namespace {

// Reports the size through `len` and leaves the position to the caller, which can then reject a
// character without consuming it. A bad lead byte or a truncated sequence counts as one byte.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n < 0 || i + n >= s.size()) {
    len = 1;
    return 0xFFFD;
  }
  char32_t cp = n == 0 ? c : (c & (0x3F >> n));
  for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  len = n + 1;
  return cp;
}

// The code point ending just before byte `i`, or 0 at the start.
char32_t previousCodePoint(std::string_view s, std::size_t i) {
  if (i == 0) return 0;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, so an accented letter before
  // the sigil is seen whole.
  std::size_t start = i - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t len = 0;
  return decodeAt(s, start, len);
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return unicode::isLetter(c);
}

// Rewrites tokens in a stretch of text outside code.
std::string rewritePlain(std::string_view text, char sigil, const std::string& oldKey,
                         const std::string& newKey) {
  std::string out;
  std::size_t i = 0;
  const std::string oldLower = util::toLowerAscii(oldKey);
  while (i < text.size()) {
    if (text[i] != sigil) {
      out += text[i++];
      continue;
    }
    char32_t before = previousCodePoint(text, i);
    // A sigil right after one of these characters starts no token, so name@host, page/#part, the
    // entity &#x27; and a doubled sigil stay as they are.
    bool blocked = isLetter(before) || isDigit(before) || before == '_' || before == '&' ||
                   before == '/' || before == '-' || before == static_cast<char32_t>(sigil) ||
                   (sigil == '@' && before == '.');
    std::size_t j = i + 1;
    std::size_t count = 0;
    if (!blocked && j < text.size()) {
      std::size_t len = 0;
      char32_t first = decodeAt(text, j, len);
      // A mention may start with a digit but a tag may not, so "#1" is plain text.
      bool okFirst = sigil == '@' ? (isLetter(first) || isDigit(first)) : isLetter(first);
      if (okFirst) {
        j += len;
        count = 1;
        // A token takes at most 64 code points; the scan goes on from there as ordinary text.
        while (j < text.size() && count < 64) {
          char32_t c = decodeAt(text, j, len);
          if (!(isLetter(c) || isDigit(c) || c == '-')) break;
          j += len;
          ++count;
        }
      }
    }
    if (count == 0) {
      out += text[i++];
      continue;
    }
    std::string token(text.substr(i + 1, j - i - 1));
    // Trailing hyphens are left out of the comparison and put back after the new key: with "old"
    // changed to "new", "@old--" becomes "@new--", while "@old-town" is another name and stays.
    // The first character is never a hyphen, so the name can't become empty.
    std::size_t end = token.size();
    while (end > 0 && token[end - 1] == '-') --end;
    std::string name = token.substr(0, end);
    if (util::toLowerAscii(unicode::toLower(name)) == oldLower) {
      out += sigil;
      out += newKey;
      out += token.substr(end);
    } else {
      out += sigil;
      out += token;
    }
    i = j;
  }
  return out;
}

// Rewrites a line outside fences, leaving inline code spans alone.
std::string rewriteLine(std::string_view line, char sigil, const std::string& oldKey,
                        const std::string& newKey) {
  std::string out;
  std::size_t i = 0, plainStart = 0;
  while (i < line.size()) {
    if (line[i] != '`') {
      ++i;
      continue;
    }
    std::size_t run = 0;
    while (i + run < line.size() && line[i + run] == '`') ++run;
    // Find a closing run of the same length.
    std::size_t k = i + run;
    std::size_t close = std::string_view::npos;
    while (k < line.size()) {
      if (line[k] != '`') {
        ++k;
        continue;
      }
      std::size_t r = 0;
      while (k + r < line.size() && line[k + r] == '`') ++r;
      // Only a run of equal length closes the span: after two opening backticks, a single one is
      // content and is skipped.
      if (r == run) {
        close = k;
        break;
      }
      k += r;
    }
    // Without a closing run the backticks are ordinary text. plainStart stays where it was, so
    // tokens around them are still rewritten.
    if (close == std::string_view::npos) {
      i += run;
      continue;
    }
    out += rewritePlain(line.substr(plainStart, i - plainStart), sigil, oldKey, newKey);
    out += line.substr(i, close + run - i);
    i = close + run;
    plainStart = i;
  }
  out += rewritePlain(line.substr(plainStart), sigil, oldKey, newKey);
  return out;
}

// A fence opener or closer: up to three spaces, then three or more ` or ~.
bool fenceOf(std::string_view line, char& ch, std::size_t& len) {
  // With four spaces of indent, position 3 still holds a space, so the line is no fence.
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return false;
  ch = line[i];
  std::size_t n = 0;
  while (i + n < line.size() && line[i + n] == ch) ++n;
  if (n < 3) return false;
  len = n;
  return true;
}

}  // namespace

std::string rewriteToken(const std::string& text, char sigil, const std::string& oldKey,
                         const std::string& newKey) {
  if (text.find(sigil) == std::string::npos) return text;
  std::string out;
  std::size_t pos = 0;
  bool inFence = false;
  char fenceChar = 0;
  std::size_t fenceLen = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string::npos ? text.size() : nl;
    std::string_view line(text.data() + pos, end - pos);
    char ch = 0;
    std::size_t len = 0;
    if (inFence) {
      out += line;
      // A fence closes only on its own character, at least as long as the opener and followed by
      // nothing but spaces or a carriage return. After an opener of three backticks, four close
      // it, but "~~~" or three backticks with a word don't. An unclosed fence shields the rest of
      // the text.
      if (fenceOf(line, ch, len) && ch == fenceChar && len >= fenceLen &&
          line.find_first_not_of(std::string(1, ch) + " \r", line.find(ch)) == std::string_view::npos)
        inFence = false;
    } else if (fenceOf(line, ch, len)) {
      inFence = true;
      fenceChar = ch;
      fenceLen = len;
      out += line;
    } else {
      out += rewriteLine(line, sigil, oldKey, newKey);
    }
    // A newline is written only where one was found, so the last line gains none.
    if (nl == std::string::npos) break;
    out += '\n';
    pos = nl + 1;
  }
  return out;
}

}  // namespace sarn::ops

/*
 * Walks UTF-8 text one code point at a time while counting UTF-16 units, so that a cut falls
 * between characters, and marks the cut with an ellipsis.
 */
#include "todo/toast_text.h"

#include "text/textutil.h"

namespace sarn::todo {

std::string cutText(std::string_view text, std::size_t max, std::size_t keep, bool trimEnd) {
  if (textutil::utf16Length(text) <= max) return std::string(text);
  std::size_t units = 0, i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    const char32_t c = textutil::decode(text, next);
    const std::size_t width = c > 0xFFFF ? 2 : 1;
    // A character of two units is dropped whole when just one unit is left.
    if (units + width > keep) break;
    units += width;
    i = next;
  }
  std::string_view cut = text.substr(0, i);
  if (trimEnd) {
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t' || cut.back() == '\n' || cut.back() == '\r'))
      cut.remove_suffix(1);
  }
  return std::string(cut) + "\u2026";
}

std::string shortText(std::string_view text) { return cutText(text, 32, 31, true); }

std::string shortTitle(std::string_view title) { return cutText(title, 48, 47, false); }

}  // namespace sarn::todo

/*
 * Builds 26-character keys and takes "type:key" identifiers apart. newKey gathers the clock and
 * random bytes and hands them to keyAt, which depends on its arguments alone and so gives the same
 * key for the same input. The remaining functions only inspect text and look no record up.
 */
#include "records/ids.h"

#include <cmath>

#include "records/entropy.h"
#include "unicode/utf8.h"

namespace sarn {

std::string keyAt(double millis, const std::vector<std::uint8_t>& bytes) {
  double n = std::isfinite(millis) ? std::floor(millis) : 0.0;
  if (n < 0) n = 0;
  std::string out(26, '0');
  // Fills the base-32 digits from the right: 33 gives "0000000011". As the alphabet rises in ASCII
  // order, keys sort by time as plain text. Ten digits hold 50 bits; higher ones are dropped.
  for (int i = 9; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kKeyAlphabet[static_cast<size_t>(std::fmod(n, 32.0))];
    n = std::floor(n / 32.0);
  }
  std::uint32_t buffer = 0;
  int bits = 0;
  size_t pos = 10;
  // Ten bytes are 80 bits, exactly 16 characters of 5, so pos ends at 26. A first byte of 0xFF
  // emits "z" and carries three bits into the next round.
  for (size_t i = 0; i < 10; ++i) {
    buffer = (buffer << 8) | (i < bytes.size() ? bytes[i] : 0u);
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out[pos++] = kKeyAlphabet[(buffer >> bits) & 31u];
    }
    buffer &= (1u << bits) - 1u;
  }
  return out;
}

std::string newKey() {
  const double now = nowMillis();
  std::vector<std::uint8_t> bytes(10);
  if (!fillRandom(bytes.data(), bytes.size())) {
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(std::fmod(std::floor(now) * static_cast<double>(i + 7), 256.0));
  }
  return keyAt(now, bytes);
}

std::string keyOf(std::string_view id) {
  const size_t colon = id.find(':');
  // Only the first colon separates, so "a:b:c" has the key "b:c".
  return std::string(colon == std::string_view::npos ? id : id.substr(colon + 1));
}

std::string typeOfId(std::string_view id) {
  const size_t colon = id.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view word = id.substr(0, colon);
  if (word == "todo" || word == "event" || word == "note" || word == "item") return "item";
  return std::string(word);
}

std::string slugSpaceOf(std::string_view type) {
  if (type == "person" || type == "org") return "people";
  return std::string(type);
}

bool isRecordId(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (text[i] < 'a' || text[i] > 'z') return false;
  size_t units = 0;
  size_t pos = colon + 1;
  while (pos < text.size()) {
    const char32_t c = unicode::nextCodePoint(text, pos);
    if (unicode::isSpace(c)) return false;
    // A character above 0xFFFF takes two UTF-16 units, so 100 of them already reach the limit of
    // 200.
    units += c > 0xFFFF ? 2 : 1;
  }
  return units >= 1 && units <= 200;
}

}  // namespace sarn

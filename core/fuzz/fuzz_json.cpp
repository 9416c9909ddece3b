// Arbitrary bytes as JSON text: parseJson builds exactly what nlohmann's
// parser builds (the same values, keys in the same order, the same kinds of
// number), and refuses what it refuses with the same one-line message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.h"

namespace {

using sarn::Json;

bool sameValue(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
      if (x.key() != y.key() || !sameValue(x.value(), y.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

// Deeper text is refused before either parser reads it (see parseJson).
bool nestedTooDeep(std::string_view text) {
  int depth = 0;
  for (char c : text) {
    if (c == '[' || c == '{') {
      if (++depth > 512) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (nestedTooDeep(text)) return 0;
  Json library;
  std::string refusal;
  try {
    library = Json::parse(text.begin(), text.end());
  } catch (const Json::out_of_range&) {
    refusal = "Malformed JSON: a number is out of range";
  } catch (const Json::parse_error& e) {
    const std::string msg = e.what();
    refusal = "Malformed JSON: " + msg.substr(msg.find("] ") + 2);
  }
  try {
    const Json ours = sarn::parseJson(text);
    if (!refusal.empty() || !sameValue(ours, library)) std::abort();
  } catch (const sarn::JsonParseError& e) {
    // parseJson's own nesting limit reads brackets inside strings as text.
    if (std::string_view(e.what()) == "Malformed JSON: nested more than 512 levels deep") return 0;
    if (refusal != e.what()) std::abort();
  }
  return 0;
}

// Arbitrary bytes as JSON text: parseJson builds exactly what nlohmann's
// parser builds (the same values, keys in the same order, the same kinds of
// number), and refuses what it refuses with the same one-line message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/nesting.h"
#include "json/json.h"
#include "json/same_value.h"

using sarn::Json;
using sarn::sameJson;
using sarn::fuzz::nestedTooDeep;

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
    if (!refusal.empty() || !sameJson(ours, library)) std::abort();
  } catch (const sarn::JsonParseError& e) {
    // parseJson's own nesting limit reads brackets inside strings as text.
    if (std::string_view(e.what()) == "Malformed JSON: nested more than 512 levels deep") return 0;
    if (refusal != e.what()) std::abort();
  }
  return 0;
}

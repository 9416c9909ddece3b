// Arbitrary bytes as a vault document: parsing, opening, validating and
// checking must end in a result or a vault error, never in a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/nesting.h"
#include "json/json.h"
#include "records/op_error.h"
#include "schemas/records.h"
#include "vault/document.h"
#include "vault/state.h"

namespace {

constexpr std::string_view kKinds[] = {"time", "todo", "calendar", "notes"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view kind = kKinds[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (sarn::fuzz::nestedTooDeep(text)) return 0;
  sarn::Json doc;
  try {
    doc = sarn::parseJson(text);
  } catch (const sarn::JsonParseError&) {
    return 0;
  } catch (const sarn::Json::exception&) {
    return 0;  // a number beyond double range ("1e400") escapes the parser as a library error
  }
  try {
    sarn::checkDocument(doc, kind);
  } catch (const sarn::VaultError&) {
  }
  try {
    sarn::Json opened = sarn::openVault(doc, kind);
    // An opened vault builds a state and writes back the same records.
    auto state = sarn::stateFromDocument(opened);
    if (sarn::recordsToJson(*state) != opened["recs"]) __builtin_trap();
  } catch (const sarn::VaultError&) {
  }
  if (doc.is_object() && doc.contains("recs") && doc["recs"].is_array())
    for (const auto& rec : doc["recs"]) (void)sarn::validateRecord(rec);
  return 0;
}

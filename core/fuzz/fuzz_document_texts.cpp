// Arbitrary JSON as a document and a list of commit batches: the session's
// document writer, which keeps each record's, body's and activity entry's
// text and writes only what changed, writes exactly stringify's bytes after
// every batch, after taking a batch back, and after a batch it refused.
//
// Input: {"recs": [...], "bodies": [...], "activity": [...], "prefs": any,
//         "batches": [batch...], "undo": [bool...]}
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/nesting.h"
#include "json/json.h"
#include "session/document_texts.h"
#include "session/session.h"

using sarn::Json;

namespace {

Json listOf(const Json& input, const char* key) {
  auto it = input.find(key);
  return it != input.end() && it->is_array() ? *it : Json::array();
}

void same(sarn::session::DocumentTexts& texts, const sarn::session::HeldDocument& doc) {
  if (texts.write(doc) != sarn::stringify(doc.join())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (sarn::fuzz::nestedTooDeep(text, 64)) return 0;
  Json input;
  try {
    input = sarn::parseJson(text);
  } catch (const sarn::JsonParseError&) {
    return 0;
  }
  if (!input.is_object()) return 0;
  Json doc = Json::object();
  doc["version"] = 2;
  doc["recs"] = listOf(input, "recs");
  doc["bodies"] = listOf(input, "bodies");
  doc["activity"] = listOf(input, "activity");
  doc["meta"] = Json::object();
  doc["prefs"] = input.contains("prefs") ? input["prefs"] : Json::object();

  sarn::session::HeldDocument held = sarn::session::HeldDocument::split(std::move(doc));
  sarn::session::DocumentTexts texts;
  texts.reset(held);
  same(texts, held);
  const Json batches = listOf(input, "batches");
  const Json undo = listOf(input, "undo");
  for (std::size_t i = 0; i < batches.size() && i < 16; ++i) {
    sarn::session::CommitLog log;
    std::vector<sarn::Change> changes;
    try {
      sarn::session::applyBatch(held, batches[i], log, changes);
    } catch (const std::exception&) {
      // Refused part way: taken back before the texts followed it.
      log.undo(held);
      texts.trimActivity(held.shell);
      same(texts, held);
      continue;
    }
    texts.applied(log);
    same(texts, held);
    if (i < undo.size() && undo[i].is_boolean() && undo[i].get<bool>()) {
      texts.undo(log);
      log.undo(held);
      texts.trimActivity(held.shell);
    } else {
      texts.settle();
    }
    same(texts, held);
  }
  return 0;
}

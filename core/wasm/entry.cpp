// WebAssembly entry: the function table behind two C exports.
// sarn_call returns a malloc'd UTF-8 JSON text the caller frees with sarn_free:
// {"ok": result}, {"error": {code, message, field?, hint?}} for domain
// failures, or {"badCall": message} when the call itself is wrong.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bindings/table.h"
#include "json/json.h"

namespace {
char* copyOut(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(out, text.data(), text.size() + 1);
  return out;
}

// The function table's reply to one call; a call that cannot be made at all
// (bad arguments text, unknown name) answers {"badCall": why}.
sarn::Json replyOf(const char* name, const char* argsJson) {
  using namespace sarn;
  try {
    return bindings::call(name, parseJson(argsJson));
  } catch (const std::exception& e) {
    Json reply = Json::object();
    reply["badCall"] = e.what();
    return reply;
  }
}
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* sarn_call(const char* name, const char* argsJson) {
  return copyOut(sarn::stringify(replyOf(name, argsJson)));
}

// sarn_call for functions that answer a text: an answer {"ok": text} comes
// back as '=' and the text itself (UTF-8, not written as JSON), any other
// reply as '!' and the reply sarn_call gives. Large texts (documents) then
// cross without being escaped here and parsed on the other side.
EMSCRIPTEN_KEEPALIVE char* sarn_call_text(const char* name, const char* argsJson) {
  using namespace sarn;
  // A text the core keeps whole is copied into the reply once, not first
  // into a JSON answer.
  if (const std::string* kept = bindings::keptText(name, argsJson)) {
    char* out = static_cast<char*>(std::malloc(kept->size() + 2));
    out[0] = '=';
    std::memcpy(out + 1, kept->data(), kept->size());
    out[kept->size() + 1] = '\0';
    return out;
  }
  Json reply = replyOf(name, argsJson);
  if (reply.size() == 1 && reply.contains("ok") && reply["ok"].is_string()) {
    const std::string& text = reply["ok"].get_ref<const std::string&>();
    char* out = static_cast<char*>(std::malloc(text.size() + 2));
    out[0] = '=';
    std::memcpy(out + 1, text.data(), text.size());
    out[text.size() + 1] = '\0';
    return out;
  }
  return copyOut("!" + stringify(reply));
}

// The text a function answers when the core keeps it whole (the pending
// preparation's document): its bytes where they lie and their count in
// `*size`, valid until the next call into the core; null when the call must
// be made through sarn_call_text.
EMSCRIPTEN_KEEPALIVE const char* sarn_kept_text(const char* name, const char* argsJson, std::size_t* size) {
  const std::string* kept = sarn::bindings::keptText(name, argsJson);
  if (!kept) return nullptr;
  *size = kept->size();
  return kept->data();
}

// sarn_call whose first argument is a JSON text given as `size` bytes at
// `text` (a decrypted document, read where it lies, with no terminating NUL
// needed), followed by the arguments of the array text `restJson`.
EMSCRIPTEN_KEEPALIVE char* sarn_call_document(const char* name, const char* text, std::size_t size,
                                              const char* restJson) {
  using namespace sarn;
  Json reply;
  try {
    Json rest = parseJson(restJson);
    if (!rest.is_array()) throw std::invalid_argument("the arguments after the document must be an array");
    Json args = Json::array();
    args.push_back(parseJson(std::string_view(text, size)));
    for (auto& value : rest) args.push_back(std::move(value));
    reply = bindings::call(name, std::move(args));
  } catch (const std::exception& e) {
    reply = Json::object();
    reply["badCall"] = e.what();
  }
  return copyOut(stringify(reply));
}

EMSCRIPTEN_KEEPALIVE void sarn_free(char* text) { std::free(text); }

}

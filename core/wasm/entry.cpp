// WebAssembly entry: the function table behind two C exports.
// sarn_call returns a malloc'd UTF-8 JSON text the caller frees with sarn_free:
// {"ok": result}, {"error": {code, message, field?, hint?}} for domain
// failures, or {"badCall": message} when the call itself is wrong.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bindings/table.h"
#include "json/json.h"

namespace {
char* copyOut(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(out, text.data(), text.size() + 1);
  return out;
}
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* sarn_call(const char* name, const char* argsJson) {
  using namespace sarn;
  Json reply = Json::object();
  try {
    Json args = parseJson(argsJson);
    reply = bindings::call(name, std::move(args));
  } catch (const std::exception& e) {
    reply["badCall"] = e.what();
  }
  return copyOut(stringify(reply));
}

EMSCRIPTEN_KEEPALIVE void sarn_free(char* text) { std::free(text); }

}

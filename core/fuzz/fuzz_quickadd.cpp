// The hours and capture grammars on any text, with a small vault.
#include "fuzz_input.h"
#include "text/quickadd.h"
#include "text/textutil.h"

namespace {

sarn::StatePtr smallVault() {
  auto rec = [](const char* id, const char* type, const char* title, const char* key,
                const char* value) {
    sarn::Json r = sarn::Json::object();
    r["id"] = id;
    r["type"] = type;
    r["title"] = title;
    // The key is a parameter because people and organisations are found by handle, projects and
    // places by tag.
    r[key] = value;
    r["archived"] = nullptr;
    r["created"] = "2026-10-01T00:00:00";
    return r;
  };
  return sarn::makeState({rec("person:ana", "person", "Ana Novak", "handle", "ana"),
                          rec("person:zala", "person", "Žala", "handle", "zh"),
                          rec("org:acme", "org", "Acme d.o.o.", "handle", "acme"),
                          rec("project:web", "project", "Web", "tag", "web"),
                          rec("place:home", "place", "Home", "tag", "home")},
                         {}, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarn;
  // Built on the first input and shared by the later ones, so each run costs only the parsing.
  static const StatePtr state = smallVault();
  const fuzz::Input in = fuzz::split(data, size);
  // Written as !(hours > 0) so that NaN traps too, which hours <= 0 would let through.
  if (auto entry = parseHoursText(in.text, in.today))
    if (!(entry->hours > 0) || entry->desc.empty()) __builtin_trap();
  const Capture capture = parseCapture(in.text, CaptureContext{in.today, state.get()});
  // Chip positions are held against UTF-16 units, not bytes: "Žala" is 5 bytes but 4 units, so a
  // chip may end at 4 at most.
  const std::size_t length = textutil::utf16Length(in.text);
  for (const Chip& chip : capture.chips)
    if (chip.start > chip.end || chip.end > length) __builtin_trap();
  capture.toJson();
  return 0;
}

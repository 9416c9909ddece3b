// The amount grammar on any text; what it reads must write back and read again.
#include "fuzz_input.h"
#include "text/money.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarn;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto cents = parseMoney(text)) {
    const std::string written = moneyText(static_cast<double>(*cents));
    if (parseMoney(std::string_view(written)) != *cents) __builtin_trap();
  }
  return 0;
}

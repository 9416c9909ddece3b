// The duration grammar on any text.
#include "fuzz_input.h"
#include "text/durations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarn;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto minutes = parseDuration(text)) {
    // Text outside the grammar gives an empty optional and is skipped; a value that is read goes
    // through the three writers below only to see them return.
    if (*minutes < 0) __builtin_trap();
    clockDuration(static_cast<double>(*minutes));
    minutesText(static_cast<double>(*minutes));
    durationLabel(static_cast<double>(*minutes));
  }
  return 0;
}

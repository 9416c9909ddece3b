// The date, month and clock grammars and the instant fields on any text.
#include <stdexcept>

#include "fuzz_input.h"
#include "records/op_error.h"
#include "text/dateparse.h"
#include "text/instants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarn;
  const fuzz::Input in = fuzz::split(data, size);
  // A found date is always a real day with a four-digit year.
  if (auto date = parseDate(in.text, in.today))
    if (!isValidDate(*date)) __builtin_trap();
  ParseDateOptions near;
  near.near = in.today;
  parseDate(in.text, "2026-10-19", near);
  if (auto month = parseMonth(in.text, in.today))
    if (month->size() != 7) __builtin_trap();
  if (auto clock = parseClock(in.text))
    if (clockMinutes(*clock) >= 24 * 60) __builtin_trap();
  weekdayIndex(in.text);
  const std::size_t cut = in.selector % (in.text.size() + 1);
  try {
    const std::string instant = joinLocalAndOffset(in.text.substr(0, cut), in.text.substr(cut));
    if (!instantMs(instant)) __builtin_trap();
  } catch (const OpError&) {
  }
  splitLocalAndOffset(in.text);
  instantMs(in.text);
  return 0;
}

// Arbitrary bytes as a device log: the reader never crashes; a log read in two
// parts (the second from where the first stopped) gives what a whole read
// gives; every change read writes back to a record that reads as the same
// change; and a compacted log reads back whole, with nothing damaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/nesting.h"
#include "sync/log_format.h"

using namespace sarn::sync;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t cut = data[0] * (size - 1) / 255;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (sarn::fuzz::nestedTooDeep(text)) return 0;

  const LogRead whole = readLog(text);
  if (whole.consumed > text.size()) std::abort();
  if (whole.error && !whole.changes.empty()) std::abort();

  for (const auto& c : whole.changes) {
    std::string line = logHeader();
    appendRecord(line, c);
    const LogRead again = readLog(line);
    if (again.changes.size() != 1 || !(again.changes[0] == c)) std::abort();
  }

  if (!whole.error) {
    const LogRead first = readLog(text.substr(0, cut));
    if (!first.error) {
      if (first.changes.size() > whole.changes.size()) std::abort();
      for (std::size_t i = 0; i < first.changes.size(); ++i)
        if (!(first.changes[i] == whole.changes[i])) std::abort();
      if (first.consumed > 0) {
        const LogRead rest = readLog(text, first.consumed);
        if (first.changes.size() + rest.changes.size() != whole.changes.size()) std::abort();
        for (std::size_t i = 0; i < rest.changes.size(); ++i)
          if (!(rest.changes[i] == whole.changes[first.changes.size() + i])) std::abort();
      }
    }
    const std::string compacted = compactLog(text);
    const LogRead back = readLog(compacted);
    if (back.error || back.incomplete || !back.notices.empty() || back.changes.size() > whole.changes.size())
      std::abort();
  }
  return 0;
}

// Arbitrary bytes as a CSV file (our own export when the header says so, a
// hosted tracker's otherwise): refused in words, or a preview whose counts add
// up and whose every line number lies within the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/import_rules.h"
#include "records/op_error.h"
#include "vault/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const sarn::StatePtr state = sarn::stateFromDocument(sarn::seedVault());
  try {
    const sarn::imports::ReadResult read = sarn::imports::readCsv(text);
    const sarn::Json preview = sarn::imports::importPreview(*state, read, {});
    if (preview["entries"].get<std::size_t>() + preview["skipped"].get<std::size_t>() +
            preview["errors"].get<std::size_t>() !=
        read.rows.size() + read.errors.size())
      std::abort();
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                              static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) + 1;
    for (const auto& e : preview["firstErrors"])
      if (e["line"].get<std::size_t>() < 1 || e["line"].get<std::size_t>() > lines) std::abort();
  } catch (const sarn::OpError&) {
  }
  return 0;
}

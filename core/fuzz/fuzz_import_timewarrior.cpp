// Arbitrary bytes as a Timewarrior export: the reader and the mapping rules
// either refuse the file in words or answer a preview whose counts add up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/nesting.h"
#include "import/import_rules.h"
#include "records/op_error.h"
#include "vault/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (sarn::fuzz::nestedTooDeep(text)) return 0;
  static const sarn::StatePtr state = sarn::stateFromDocument(sarn::seedVault());
  try {
    const sarn::imports::ReadResult read = sarn::imports::readTimewarrior(text);
    const sarn::Json preview = sarn::imports::importPreview(*state, read, {});
    if (preview["entries"].get<std::size_t>() + preview["skipped"].get<std::size_t>() +
            preview["errors"].get<std::size_t>() !=
        read.rows.size() + read.errors.size())
      std::abort();
  } catch (const sarn::OpError&) {
  }
  return 0;
}

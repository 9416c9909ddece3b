#pragma once
// The import into a vault folder (see import_folder.cpp).
#include <string>

#include "import/import_rules.h"

namespace sarn::driver {

// Prints the preview (with `years`: where each year's entries go) and, with
// `write`, imports and saves the folder. Returns the exit status.
int importIntoFolder(imports::Format format, const std::string& text, const std::string& dir, bool write,
                     const imports::ImportOptions& options);

}  // namespace sarn::driver

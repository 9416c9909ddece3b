#pragma once
// The two CSV readers and what they share. `readCsv` (import_rules.h) picks
// ours by its exact header line and the hosted-tracker reader otherwise.
#include <string>
#include <string_view>
#include <vector>

#include "import/csv_text.h"
#include "import/import_rules.h"

namespace sarn::imports {

bool isSarnCsvHeader(const std::vector<std::string>& header);
ReadResult readSarnCsv(const std::vector<CsvRecord>& records);
ReadResult readTrackerCsv(const std::vector<CsvRecord>& records);

// Tags written in one field, split at `separator` (and, for hosted trackers,
// also at commas), trimmed, empty ones dropped.
std::vector<std::string> splitTags(std::string_view field, char separator, char also = '\0');

}  // namespace sarn::imports

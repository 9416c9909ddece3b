#pragma once
// Comma-separated text as RFC 4180 writes it: fields in double quotes may hold
// commas, line breaks and doubled quotes; lines end in CR LF or LF. A byte-order
// mark at the start is skipped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sarn::imports {

struct CsvRecord {
  std::size_t line = 0;  // the file line the record starts on (1-based)
  std::vector<std::string> fields;
};

// The records of the text; blank lines are skipped. Throws OpError `invalid`
// "A quoted field on line {n} never ends" when a quote is left open, and
// refuses more than kMaxImportRows records.
std::vector<CsvRecord> splitCsv(std::string_view text);

}  // namespace sarn::imports

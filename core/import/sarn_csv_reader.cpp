// Our own CSV export (Date,Description,Project,Tags,Billable,Minutes,Start,End),
// read back so that export → import → export gives the same bytes.
#include "import/csv_reader.h"
#include "text/dates.h"
#include "text/textutil.h"
#include "time/instant.h"

namespace sarn::imports {
namespace {

// The export puts a quote before text that a spreadsheet would run as a formula.
std::string unguarded(const std::string& field) {
  // The size test leaves a lone quote as it is. The quote comes off only in front of one of these
  // characters, so '=SUM reads as =SUM while 'tis keeps its quote.
  if (field.size() >= 2 && field[0] == '\'') {
    const char c = field[1];
    if (c == '=' || c == '+' || c == '@' || c == '-' || c == '\t' || c == '\r') return field.substr(1);
  }
  return field;
}

}  // namespace

bool isSarnCsvHeader(const std::vector<std::string>& header) {
  // Names are compared exactly, in order and in case, because readSarnCsv takes its fields by
  // position.
  static const std::vector<std::string> ours = {"Date", "Description", "Project", "Tags",
                                                "Billable", "Minutes", "Start", "End"};
  return header == ours;
}

ReadResult readSarnCsv(const std::vector<CsvRecord>& records) {
  ReadResult out;
  out.kind = "sarn-csv";
  // Record 0 is the header. Each later record ends as one row or one error, and a bad one does not
  // stop the rest.
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& rec = records[r];
    auto refuse = [&](std::string message) { out.errors.push_back({rec.line, std::move(message)}); };
    // f[0] to f[7] are read below without further checks, so this count has to come first.
    if (rec.fields.size() != 8) {
      refuse("Expected 8 fields, found " + std::to_string(rec.fields.size()));
      continue;
    }
    std::vector<std::string> f;
    for (const auto& field : rec.fields) f.push_back(unguarded(field));
    ImportRow row;
    row.line = rec.line;
    row.date = f[0];
    row.desc = f[1];
    if (!f[2].empty()) row.projectNames.push_back(f[2]);
    // Tags were joined with "; ".
    for (std::size_t from = 0; !f[3].empty();) {
      // "a; b" gives "a" and then, from position 3, "b". A semicolon with no space after it stays
      // inside its tag.
      const auto sep = f[3].find("; ", from);
      row.tags.push_back(f[3].substr(from, sep == std::string::npos ? std::string::npos : sep - from));
      if (sep == std::string::npos) break;
      from = sep + 2;
    }
    if (f[4] == "Yes") row.billable = true;
    else if (f[4] == "No") row.billable = false;
    else {
      refuse("Billable is Yes or No");
      continue;
    }
    // The start decides the kind of row. With one, an end is required and Minutes is not read;
    // without one, the row rests on its date and minutes.
    if (!f[6].empty()) {
      if (!time::momentOf(f[6])) {
        refuse("The start is not a time with its offset");
        continue;
      }
      if (f[7].empty()) {
        refuse("Still running: stop the timer and export again");
        continue;
      }
      if (!time::momentOf(f[7])) {
        refuse("The end is not a time with its offset");
        continue;
      }
      row.start = f[6];
      row.end = f[7];
    } else {
      const auto minutes = textutil::decimalNumber(f[5]);
      if (!minutes) {
        refuse("Minutes is not a number");
        continue;
      }
      row.minutes = *minutes;
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace sarn::imports

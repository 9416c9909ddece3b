#pragma once
// The detailed table of a report: one row per entry it covers, sorted by any
// column. Ties keep a fixed order whichever way a column runs: date, then
// start (timed entries before duration-only ones of the same day), then
// identifier, all ascending.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "reports/report_query.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::reports {

enum class TableColumn { Date, Time, Duration, Project, Description, Tags, Billable, Amount, Billed };
std::optional<TableColumn> tableColumnOf(std::string_view name);

struct TableSort {
  TableColumn column = TableColumn::Date;
  bool descending = false;
  std::size_t offset = 0;                // rows to skip (the table draws what is on screen)
  std::optional<std::size_t> limit;      // rows to answer, or all
};
// Reads {column?, direction? ("asc"/"desc"), offset?, limit?}; null gives the default.
TableSort readTableSort(const Json& sort);

struct TableRow {
  RecordPtr entry;
  std::string id;
  std::string date;
  std::string start;  // the instants, empty when absent
  std::string end;
  std::string range;  // "09:00–10:30", "09:00–" while running, "—" without a start
  double minutes = 0;
  std::string duration;  // clockDuration of the minutes
  std::string project;   // identifier, empty for none
  std::string projectName;
  std::string desc;
  std::vector<std::string> tags;
  bool billable = false;
  bool running = false;
  double amount = 0;  // cents
  double billed = 0;  // billed minutes, under a rounding rule
};

struct ReportTable {
  std::string alert;
  std::size_t count = 0;  // rows before offset and limit
  std::vector<TableRow> rows;
  bool rounded = false;  // a rounding rule applies: rows carry `billed`
};

ReportTable reportTable(const VaultState& state, const ReportQuery& query, time::Now now, const TableSort& sort);

Json reportTableJson(const ReportTable& t);

}  // namespace sarn::reports

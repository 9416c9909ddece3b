#pragma once
// The grouped report as CSV ("Export summary CSV"): one line per group, each
// first-level group followed by its own second-level groups, then the total.
// Columns: the grouping names, Minutes, Billable minutes, Amount (euros with
// a decimal point), Share (percent of the parent, one decimal), Entries.
// Fields are written as the entries CSV writes them.
#include <string>
#include <string_view>

#include "reports/report_groups.h"

namespace sarn::reports {

std::string summaryCsv(const ReportGroups& report);
// "time-summary-{from}-{to}.csv"
std::string summaryCsvFileName(std::string_view from, std::string_view to);

}  // namespace sarn::reports

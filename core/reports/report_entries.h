#pragma once
// The entries a report covers. The range and the text search are the time
// page's own entry filter and archived entries are left out, as the time
// page's report (reportFor) does, so a report with no further filter counts
// exactly what that report counts; the project list, the tags and the
// billable filter narrow its rows.
#include <string>
#include <vector>

#include "reports/report_query.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::reports {

// The matching entries in vault order; none when `from` is after `to`.
std::vector<RecordPtr> reportEntries(const VaultState& state, const ReportQuery& query);

// Whether a rounding rule bills some of the entries otherwise than tracked:
// each distinct project of theirs is asked once.
bool roundingApplies(const VaultState& state, const std::vector<RecordPtr>& entries);

// Whether any rounding rule exists: the settings' default or a project's own.
bool anyRoundingRule(const VaultState& state);

// The entry's tags, each once, in their stored order.
std::vector<std::string> distinctTags(const Json& entry);
void distinctTags(const Json* list, std::vector<std::string>& out);

}  // namespace sarn::reports

#pragma once
// View models of the time page: one call gives each section what it renders
// (numbers and the texts to show). `timePage` holds everything that moves with
// the clock and is meant for the page's one-second tick; its heavy parts are
// memoised per state, so a tick only recomputes the running entries' share.
// `timeReview` (the review panel and the split form's list) does not depend on
// the clock and is recomputed only when the state or the filters change.
#include <optional>
#include <string>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::time {

struct PageParams {
  std::string view = "timer";   // timer, timesheet, reports, projects
  std::string selectedProject;  // the project the page is narrowed to
  std::string projectFilter;
  std::string query;
  std::string week;             // Monday of the displayed week
  std::string from;             // report range
  std::string to;
  std::string today;            // the local calendar day

  // {view, selectedProject, projectFilter, query, week, from, to, today}; week,
  // from and to default to this week's Monday and today. A filter counts only
  // in the views that show its control: the search where the entry list is
  // shown, the project filter there and in the reports; elsewhere it is empty,
  // so a search typed in one view never changes another view's figures.
  static PageParams fromJson(const Json& j);
};

Json timePage(const VaultState& state, const PageParams& params, Now now);
Json timeReview(const VaultState& state, const PageParams& params);

// The split form's review of one session: the values `time.split` needs and
// the lines to show; {error} with the sentence when the split cannot be reviewed.
Json splitReview(const VaultState& state, const PageParams& params, const std::string& id,
                 const std::string& local, const std::string& offset, const std::string& project);

// Sections, also callable on their own.
Json runningView(const VaultState& state, Now now);
Json weekSection(const VaultState& state, const std::string& week, const std::string& today, Now now);
Json reportSection(const VaultState& state, const PageParams& params, Now now);
Json projectsSection(const VaultState& state, Now now);
// The CSV file of the report section for these parameters: {name, type, text}.
Json reportCsv(const VaultState& state, const PageParams& params, Now now);
Json entriesSection(const VaultState& state, const PageParams& params, Now now);

}  // namespace sarn::time

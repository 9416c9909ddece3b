#pragma once
// The time page's view models over a vault state that some other module holds
// (the open session), so the page's one-second tick reuses that state's
// memoised indexes instead of rebuilding a state from a document each time.
#include <functional>
#include <string>

#include "bindings/table.h"
#include "vault/state.h"

namespace sarn::bindings {

// Adds {prefix}TimePage(params, now), {prefix}TimeReview(params),
// {prefix}SplitReview(params, id, local, offset, project?) and
// {prefix}TimerText(text), {prefix}EntryPreview(request, params),
// {prefix}BillableFor(project) and
// {prefix}ExportCsv(from, to, now, projectFilter?, query?), each reading the
// state `stateOf` returns (it throws when there is none).
void bindTimeViewsOn(Table& t, const std::string& prefix, std::function<StatePtr()> stateOf);

}  // namespace sarn::bindings

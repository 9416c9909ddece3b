#pragma once
// The minutes of a stopped time entry, as time::entryMinutes counts them,
// read with one pass over the entry's members and the common instant form
// ("2027-01-04T09:00:00+01:00" or "…Z") parsed without formatting any text.
// Any other form falls back on time::entryMinutes itself, so the two always
// agree.
#include "json/json.h"

namespace sarn::work {

double stoppedEntryMinutes(const Json& entry);
// The same with the entry's `start` and `end` members already found (nullptr: absent).
double stoppedEntryMinutes(const Json& entry, const Json* start, const Json* end);
// The same with `minutes` and `hours` found too, so that an entry logged as
// a duration is read without another pass over its members.
double stoppedEntryMinutes(const Json& entry, const Json* start, const Json* end, const Json* minutes,
                           const Json* hours);

}  // namespace sarn::work

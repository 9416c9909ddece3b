#pragma once
// The time entry's shared rules: its derived values (minutes, hours, rate,
// amount, billing state, running timer, label), identifier prefixes, the
// instant check and the review of gaps and overlaps. Pure functions over an
// entry (a `timeentry` record) and the vault state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::time {

inline constexpr std::string_view kEntryType = "timeentry";
inline constexpr std::string_view kEntryPrefix = "timeentry:";

// "now" of the time views: epoch milliseconds, or nothing.
using Now = std::optional<std::int64_t>;

// Field access on records: the member, or nullptr when absent.
const Json* fieldOf(const Json& rec, std::string_view key);
// The member as text, or empty when absent or not text.
std::string textOf(const Json& rec, std::string_view key);
// The member as a view of its text, or empty; valid while the record lives.
std::string_view viewOf(const Json& rec, std::string_view key);
// True when the member is present and not null.
bool has(const Json& rec, std::string_view key);

bool isTimeEntry(const Json& rec);
// A start and an `end` member (null or not).
bool isTimed(const Json& entry);
// A start and a null end.
bool isRunning(const Json& entry);
// Both start and end set.
bool isCompleted(const Json& entry);
bool isArchived(const Json& rec);
bool isBillable(const Json& entry);

// `prefix:` + value, unless the value already contains a colon.
std::string withPrefix(std::string_view value, std::string_view prefix);

// Fails with `invalid` "A time needs its date, clock and offset" (field `field`,
// `at` when empty) unless the value is a text in the instant form naming a real
// date and clock time. Returns the text.
std::string checkInstant(const Json& value, std::string_view field = "at");

// Elapsed minutes of a timed entry (rounded, never below 0; running entries
// count to `now`, or 0 without one); else `minutes`, else `hours` x 60, else 0.
double entryMinutes(const Json& entry, Now now = std::nullopt);
// `hours` when present, else entryMinutes / 60.
double entryHours(const Json& entry, Now now = std::nullopt);
// Exact elapsed milliseconds of a completed timed entry, or nothing.
std::optional<std::int64_t> elapsedMs(const Json& entry);

// Whether a project has a rate: time logged under it is billable unless said otherwise.
bool projectHasRate(const VaultState& state, const std::string& project);
// Cents per hour: the entry's `rate`, else its project's, else 0.
double effectiveRate(const Json& entry, const VaultState& state);
// Whole cents: 0 unless billable, else entryHours x effectiveRate rounded.
double billableAmount(const Json& entry, const VaultState& state, Now now = std::nullopt);

enum class BillingState { Unbilled, Claimed, Locked };
BillingState billingState(const Json& entry, const VaultState& state);
std::string_view billingStateName(BillingState s);
// "On invoice {number}/{year}: void the invoice to change it" for the entry's invoice.
std::string invoiceLockMessage(const Json& entry, const VaultState& state);

// The running entry (latest start among those with a null end), or nullptr. Memoised per state.
RecordPtr runningEntry(const VaultState& state);

// The entry a plain start takes up again: the completed timed entry that
// stopped last, at or before `nowMs` (ties: the later start, then the later
// identifier). An entry ending in the future is passed over. Without one, the
// logged entry of the latest date up to `today`. Archived entries never count.
RecordPtr resumeEntry(const VaultState& state, std::int64_t nowMs, std::string_view today);

// `desc` when not empty, else the project's title, else "the timer".
std::string timeLabel(const Json& entry, const VaultState& state);

// Gaps and overlaps between completed timed entries of the same date.
struct ReviewPair {
  RecordPtr earlier;
  RecordPtr later;
  double minutes = 0;  // exact, fractional
};
struct Review {
  std::vector<RecordPtr> unassigned;
  std::vector<ReviewPair> gaps;
  std::vector<ReviewPair> overlaps;
  std::size_t manual = 0;   // duration-only entries
  std::size_t running = 0;  // running entries
};
Review reviewRange(const std::vector<RecordPtr>& entries, std::string_view from, std::string_view to,
                   const std::vector<std::string>& projectIds);

// Rounds half up to a whole number, as JavaScript's Math.round.
double roundHalfUp(double value);

}  // namespace sarn::time

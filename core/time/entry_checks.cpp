/*
 * Checks one time entry before an operation stores it, and builds the normalised copy to store.
 * The input is first copied without discarded values, and the checks read that copy. They run in a
 * fixed order, and the first failure throws an OpError, so the caller gets a single message. The
 * state is only read, to look up the project and the item.
 */
#include "time/entry_checks.h"

#include <cmath>

#include "records/op_error.h"
#include "time/entry_rules.h"
#include "text/dates.h"
#include "time/instant.h"
#include "text/textutil.h"

namespace sarn::time {

long long entryDayCount(const Json& entry) {
  const std::string date = textOf(entry, "date");
  const std::string dateTo = textOf(entry, "dateTo");
  // A missing or invalid date counts as one day, so the minutes limit can always be worked out.
  if (dateTo.empty() || !isValidDate(date) || !isValidDate(dateTo)) return 1;
  return daysBetween(date, dateTo) + 1;
}

Json checkTimeEntry(const VaultState& state, const Json& input) {
  Json entry = Json::object();
  for (auto it = input.begin(); it != input.end(); ++it)
    if (!it.value().is_discarded()) entry[it.key()] = it.value();

  const std::string id = textOf(entry, "id");
  // Searching at position 0 tests for the prefix alone, and it also makes the later `substr` for
  // the slug valid.
  if (id.rfind(kEntryPrefix, 0) != 0) throw OpError("invalid", "Bad time entry id");

  if (has(entry, "project")) {
    const Json* rec = state.record(textOf(entry, "project"));
    if (!rec || textOf(*rec, "type") != "project") throw OpError("not-found", "project not found");
  }
  if (has(entry, "item")) {
    if (!state.record(textOf(entry, "item"))) throw OpError("not-found", "Record not found");
  }
  if (isBillable(entry) && !has(entry, "project"))
    throw OpError("invalid", "Billable time needs a project", "project");

  const std::string desc = textOf(entry, "desc");
  // The length is counted in UTF-16 units, so a character above U+FFFF uses two of the 500.
  if (textutil::utf16Length(desc) > 500 || desc.find_first_of("\r\n") != std::string::npos)
    throw OpError("invalid", "Keep the description to one line", "desc");

  const std::string date = textOf(entry, "date");
  if (!isValidDate(date)) throw OpError("invalid", "Bad date", "date");
  if (const Json* dateTo = fieldOf(entry, "dateTo"); dateTo && !dateTo->is_null()) {
    if (!dateTo->is_string() || !isValidDate(dateTo->get<std::string>()) ||
        dateTo->get<std::string>() < date)
      throw OpError("invalid", "Bad date", "date");
  }

  if (has(entry, "start") && has(entry, "end")) {
    auto start = momentOf(textOf(entry, "start"));
    auto end = momentOf(textOf(entry, "end"));
    if (!start || !end || *end <= *start)
      throw OpError("invalid", "The end has to be after the start", "end");
  }

  if (const Json* minutes = fieldOf(entry, "minutes"); minutes && !minutes->is_null()) {
    // The date checks above come first because the limit depends on the range: three days allow 3
    // * 1440 = 4320 minutes.
    const double limit = 1440.0 * static_cast<double>(entryDayCount(entry));
    const bool number = minutes->is_number();
    // NaN stands in for a value that is not a number.
    const double m = number ? minutes->get<double>() : NAN;
    const bool integral = number && std::isfinite(m) && std::floor(m) == m;
    if (!integral || m <= 0 || m > limit)
      throw OpError("invalid", number && m > 0 ? "That is more than 24 hours a day" : "Log more than 0 minutes",
                    "minutes");
  }
  if (const Json* hours = fieldOf(entry, "hours"); hours && !hours->is_null()) {
    // Written as a negated comparison so that NaN is refused too.
    if (!hours->is_number() || !(hours->get<double>() > 0))
      throw OpError("invalid", "Hours must be more than 0", "hours");
  }

  Json out = Json::object();
  out["id"] = id;
  out["type"] = std::string(kEntryType);
  out["slug"] = id.substr(kEntryPrefix.size());
  out["title"] = nullptr;
  // The schema's field order, then anything else as given.
  for (const char* key : {"project", "item", "desc", "date", "dateTo", "start", "end", "minutes", "hours",
                          "rate", "tags", "invoice", "device", "legacy", "billable"})
    if (auto it = entry.find(key); it != entry.end()) out[key] = *it;
  // Members already set are skipped, so `type`, `slug` and `title` from the input cannot replace
  // the values set above.
  for (auto it = entry.begin(); it != entry.end(); ++it)
    if (!out.contains(it.key())) out[it.key()] = it.value();
  return out;
}

}  // namespace sarn::time

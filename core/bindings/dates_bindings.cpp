// Dates, clock times, instants and durations.
#include "bindings/table.h"
#include "text/dateparse.h"
#include "text/dates.h"
#include "text/durations.h"
#include "text/instants.h"

namespace sarn::bindings {

// Each entry gives a name, the fewest and the most arguments it takes, and a function that unpacks
// the JSON arguments, calls the text module and wraps the answer. Argument positions count from 0
// here, while error messages count from 1.
void bindDates(Table& t) {
  // The date module
  t.add("makeDate", 3, 3, [](const Json& a) {
    return Json(makeDate(argInt(a, 0), static_cast<int>(argInt(a, 1)),
                         static_cast<int>(argInt(a, 2))));
  });
  // The parser may find nothing, and orNull turns that into a JSON null, so a caller has to test
  // for null. Functions wrapped directly in Json have no such empty result.
  t.add("parseNaive", 1, 1, [](const Json& a) { return orNull(parseNaive(argString(a, 0))); });
  t.add("toNaiveIso", 1, 1, [](const Json& a) { return Json(toNaiveIso(argInt(a, 0))); });
  t.add("isValidDate", 1, 1, [](const Json& a) { return Json(isValidDate(argString(a, 0))); });
  t.add("addDays", 2, 2,
        [](const Json& a) { return Json(addDays(argString(a, 0), argInt(a, 1))); });
  // Minutes are read with argNumber, whereas addDays and addMonths read their counts with argInt.
  t.add("addMinutes", 2, 2,
        [](const Json& a) { return Json(addMinutes(argString(a, 0), argNumber(a, 1))); });
  t.add("daysBetween", 2, 2,
        [](const Json& a) { return Json(daysBetween(argString(a, 0), argString(a, 1))); });
  t.add("weekday", 1, 1, [](const Json& a) { return Json(weekday(argString(a, 0))); });
  t.add("weekStart", 1, 1, [](const Json& a) { return Json(weekStart(argString(a, 0))); });
  t.add("addMonths", 2, 2,
        [](const Json& a) { return Json(addMonths(argString(a, 0), argInt(a, 1))); });
  t.add("clockMinutes", 1, 1, [](const Json& a) { return Json(clockMinutes(argString(a, 0))); });
  // The second argument may be left out, in which case shortDate receives an empty optional and
  // not an empty text.
  t.add("shortDate", 1, 2,
        [](const Json& a) { return Json(shortDate(argString(a, 0), argOptString(a, 1))); });
  t.add("weekdayDate", 1, 2,
        [](const Json& a) { return Json(weekdayDate(argString(a, 0), argOptString(a, 1))); });
  t.add("dateRangeLabel", 2, 3, [](const Json& a) {
    return Json(dateRangeLabel(argString(a, 0), argString(a, 1), argOptString(a, 2)));
  });
  // All three positions must be filled, so a caller without a date or a time passes null in its
  // place.
  t.add("relativeDayLabel", 3, 3, [](const Json& a) {
    // These two locals own the text. The views handed to relativeDayLabel point into them, so they
    // must stay alive until the call returns.
    auto date = argOptString(a, 0);
    auto time = argOptString(a, 1);
    // Each optional is converted by hand so that a missing value stays missing instead of turning
    // into a view of nothing.
    return Json(relativeDayLabel(date ? std::optional<std::string_view>(*date) : std::nullopt,
                                 time ? std::optional<std::string_view>(*time) : std::nullopt,
                                 argString(a, 2)));
  });
  t.add("monthLabel", 1, 2,
        [](const Json& a) { return Json(monthLabel(argString(a, 0), argOptString(a, 1))); });
  t.add("dayMonthLabel", 1, 1, [](const Json& a) { return Json(dayMonthLabel(argString(a, 0))); });
  t.add("longDate", 1, 1, [](const Json& a) { return Json(longDate(argString(a, 0))); });

  // Grammars
  t.add("parseDate", 2, 3, [](const Json& a) {
    ParseDateOptions options;
    // Left out and null mean the same: parseDate runs with its default options.
    if (a.size() > 2 && !a[2].is_null()) {
      const Json& o = argObject(a, 2);
      auto near = o.find("near");
      // A null near counts as not given, but any other value that is not text is refused. Only the
      // type is checked here, not whether the text is a date.
      if (near != o.end() && !near->is_null()) {
        if (!near->is_string()) throw ArgumentError("argument 3: near must be a date");
        options.near = near->get<std::string>();
      }
    }
    return orNull(parseDate(argString(a, 0), argString(a, 1), options));
  });
  t.add("parseMonth", 2, 2,
        [](const Json& a) { return orNull(parseMonth(argString(a, 0), argString(a, 1))); });
  // Gives null for text it cannot read, unlike clockMinutes above, which has no empty result to
  // report.
  t.add("parseClock", 1, 1, [](const Json& a) { return orNull(parseClock(argString(a, 0))); });
  t.add("weekdayIndex", 1, 1,
        [](const Json& a) { return orNull(weekdayIndex(argString(a, 0))); });

  // Instants
  t.add("offsetAt", 2, 2,
        [](const Json& a) { return Json(offsetAt(argString(a, 0), argString(a, 1))); });
  t.add("joinLocalAndOffset", 2, 2, [](const Json& a) {
    return Json(joinLocalAndOffset(argString(a, 0), argString(a, 1)));
  });
  t.add("splitLocalAndOffset", 1, 1, [](const Json& a) {
    // The two parts go back as one object with the keys local and offset, since a table function
    // returns a single JSON value.
    const LocalAndOffset parts = splitLocalAndOffset(argString(a, 0));
    Json out = Json::object();
    out["local"] = parts.local;
    out["offset"] = parts.offset;
    return out;
  });
  // Null stands for text that yields no instant, which keeps it apart from a true 0.
  t.add("instantMs", 1, 1, [](const Json& a) { return orNull(instantMs(argString(a, 0))); });

  // Durations
  t.add("parseDuration", 1, 1,
        [](const Json& a) { return orNull(parseDuration(argString(a, 0))); });
  // This and the three below turn a number into text and so have no null case, while parseDuration
  // goes the other way and can fail.
  t.add("clockDuration", 1, 1,
        [](const Json& a) { return Json(clockDuration(argNumber(a, 0))); });
  t.add("elapsedText", 1, 1, [](const Json& a) { return Json(elapsedText(argNumber(a, 0))); });
  t.add("minutesText", 1, 1, [](const Json& a) { return Json(minutesText(argNumber(a, 0))); });
  t.add("durationLabel", 1, 1,
        [](const Json& a) { return Json(durationLabel(argNumber(a, 0))); });
}

}  // namespace sarn::bindings

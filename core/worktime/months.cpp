/*
 * Builds a year of working time from twelve monthly balances and writes it as JSON or CSV. The
 * year's totals are sums over the months, but its balance is that of December, because each
 * month's balance already carries the ones before it.
 */
#include "worktime/months.h"

#include "json/json.h"
#include "records/op_error.h"
#include "text/dates.h"

namespace sarn::work {
namespace {

Json totalJson(const BalanceTotal& t) {
  return Json::object({{"target", t.target}, {"worked", t.worked}, {"absence", t.absence}, {"diff", t.diff}});
}


}  // namespace

YearBalance yearBalance(const VaultState& state, int year, std::string_view today, time::Now now) {
  if (year < 1900 || year > 2999) throw OpError("invalid", "Pick a year", "year");
  YearBalance y;
  y.year = year;
  for (int m = 1; m <= 12; ++m) {
    const std::string first = makeDate(year, m, 1);
    // The day before the next month's first, which gives the right length for every month: for
    // February 2027 it is 2027-03-01 less one day, 2027-02-28.
    const std::string last = addDays(addMonths(first, 1), -1);
    const WorkBalance b = workBalance(state, first, last, today, now);
    y.months.push_back({first.substr(0, 7), b.total, b.balance});
    y.total.target += b.total.target;
    y.total.worked += b.total.worked;
    y.total.absence += b.total.absence;
    y.total.diff += b.total.diff;
    y.balance = b.balance;
  }
  return y;
}

Json toJson(const YearBalance& y) {
  Json months = Json::array();
  for (const auto& m : y.months) {
    Json j = Json::object({{"month", m.month}});
    const Json total = totalJson(m.total);
    // Copies the four totals into the month's own object, beside `month` and `balance`, instead of
    // nesting them.
    for (const auto& [k, v] : total.items()) j[k] = v;
    j["balance"] = m.balance;
    months.push_back(std::move(j));
  }
  return Json::object({{"year", y.year}, {"months", months}, {"total", totalJson(y.total)}, {"balance", y.balance}});
}

std::string yearBalanceCsv(const YearBalance& y) {
  std::string out = "Month,Target minutes,Worked minutes,Absence minutes,Difference minutes,Balance minutes";
  for (const auto& m : y.months) {
    out += "\r\n" + m.month;
    // The order has to match the header's columns. The line break is written before each row, so
    // the text ends without one.
    for (double v : {m.total.target, m.total.worked, m.total.absence, m.total.diff, m.balance})
      out += "," + numberText(v);
  }
  return out;
}

std::string yearBalanceFileName(int year) { return "working-time-" + std::to_string(year) + ".csv"; }

}  // namespace sarn::work

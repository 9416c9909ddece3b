#pragma once
// The function table: every core function the web layer and the command-line
// driver may call, by its name, taking a JSON array of positional arguments
// and returning a JSON value. Both builds expose exactly this table.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace sarn::bindings {

// A call made with the wrong number or kind of arguments, or an unknown name.
// Not a domain failure: the caller is at fault.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Handler = std::function<Json(const Json& args)>;
// A handler that may take its arguments apart (move a whole document out of
// them instead of copying it).
using ConsumingHandler = std::function<Json(Json& args)>;

struct Function {
  std::string name;
  int minArgs = 0;
  int maxArgs = 0;  // inclusive
  Handler handler;            // one of the two is set
  ConsumingHandler consume;
};

class Table {
 public:
  // Adding a name twice is a programming error and throws.
  void add(std::string name, int minArgs, int maxArgs, Handler handler);
  void addConsuming(std::string name, int minArgs, int maxArgs, ConsumingHandler handler);
  const Function* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Function, std::less<>> functions_;
};

// The one table, built on first use.
const Table& table();

// Calls `name` with `args` (must be a JSON array). Returns {"ok": result} or
// {"error": {code, message, field?, hint?}} for domain failures. Throws
// ArgumentError for a bad call.
Json call(std::string_view name, const Json& args);
// The same, letting the function take the arguments apart.
Json call(std::string_view name, Json&& args);

// The arguments of the call under way when its caller gave them up: they
// live until the call returns, so a handler may point into them instead of
// copying (nothing a handler returns may point into them). Otherwise nullptr.
const Json* argumentsOfThisCall();

// The text `name` answers for these arguments when the core keeps that text
// whole (the pending preparation's document), to be read where it lies;
// nullptr when the call must be made as any other.
const std::string* keptText(std::string_view name, std::string_view argsJson);

// Argument helpers for handlers: they throw ArgumentError naming the position.
const Json& arg(const Json& args, size_t index);
std::string argString(const Json& args, size_t index);
std::optional<std::string> argOptString(const Json& args, size_t index);
double argNumber(const Json& args, size_t index);
std::int64_t argInt(const Json& args, size_t index);
bool argBool(const Json& args, size_t index);
const Json& argObject(const Json& args, size_t index);
const Json& argArray(const Json& args, size_t index);

// An optional value as JSON: the value, or null.
template <typename T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// Each module registers its functions in one of these, called by table().
void bindCore(Table& t);     // version and the table's own introspection
void bindText(Table& t);     // text services
void bindRecords(Table& t);  // records and identifiers
void bindVault(Table& t);    // vault document, state, seed, validation, schemas
void bindDates(Table& t);    // dates, clock and durations
void bindMoney(Table& t);    // amounts and quick entry
void bindOps(Table& t);      // the op engine: execOp, the op catalogue
void bindTime(Table& t);     // time tracking: entries, reports, sheets, CSV
void bindReports(Table& t);  // grouped reports, their chart and table, the tag list
void bindSession(Table& t);
void bindInvoices(Table& t);  // invoices of billable time
void bindBilling(Table& t);   // billed time, budgets and tax
void bindPalette(Table& t);   // the command palette's search
void bindImport(Table& t);   // importing time entries from other trackers  // the open vault held by the core (prepare/adopt)
void bindVolumes(Table& t);  // closed years in volumes: the index, moves, edits, totals
void bindWork(Table& t);     // working time: the balance, vacation days, holiday previews
void bindWorkReminders(Table& t);  // the reminders of working time
void bindSync(Table& t);     // one history on several devices: stamps, merge, device logs

}  // namespace sarn::bindings

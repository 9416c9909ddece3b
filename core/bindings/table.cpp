/*
 * Maps function names to handlers and runs every call through one checked path. The table is built
 * once on first use by letting each module's bind function add its entries. A call then looks up
 * its name, checks the argument count and runs the handler, whose result or failure is wrapped as
 * JSON. The argument helpers at the end are what handlers use to read positions, and their
 * ArgumentError passes through the wrapper unchanged. A file-level pointer, set around a handler
 * call, records whether that call's arguments were given up.
 */
#include "bindings/table.h"

#include <cmath>

#include "records/op_error.h"

namespace sarn::bindings {

void Table::add(std::string name, int minArgs, int maxArgs, Handler handler) {
  if (functions_.count(name)) throw std::logic_error("function " + name + " bound twice");
  // The name is copied into the entry here because the next line moves it away to become the map
  // key.
  Function f{name, minArgs, maxArgs, std::move(handler), nullptr};
  functions_.emplace(std::move(name), std::move(f));
}

void Table::addConsuming(std::string name, int minArgs, int maxArgs, ConsumingHandler handler) {
  if (functions_.count(name)) throw std::logic_error("function " + name + " bound twice");
  Function f{name, minArgs, maxArgs, nullptr, std::move(handler)};
  functions_.emplace(std::move(name), std::move(f));
}

const Function* Table::find(std::string_view name) const {
  auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : &it->second;
}

std::vector<std::string> Table::names() const {
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted rather than in the order they were bound.
  for (const auto& [name, _] : functions_) out.push_back(name);
  return out;
}

const Table& table() {
  // A name bound by two modules throws inside this initializer, so the clash shows at the first
  // use of the table, whichever function was asked for.
  static const Table built = [] {
    Table t;
    bindCore(t);
    bindText(t);
    bindRecords(t);
    bindVault(t);
    bindDates(t);
    bindMoney(t);
    bindOps(t);
    bindTime(t);
    bindReports(t);
    bindSession(t);
    bindImport(t);
    bindInvoices(t);
    bindBilling(t);
    bindVolumes(t);
    bindPalette(t);
    bindWork(t);
    bindWorkReminders(t);
    bindSync(t);
    return t;
  }();
  return built;
}

namespace {

const Json* givenUp = nullptr;

// Marks the arguments given up for the length of one handler call.
struct GivenUp {
  // The previous value is kept so that a handler may itself make a call: the inner mark is undone
  // on return, even by an exception. A null from a by-reference call also hides the outer call's
  // arguments.
  explicit GivenUp(const Json* args) : previous(givenUp) { givenUp = args; }
  ~GivenUp() { givenUp = previous; }
  const Json* previous;
};

// Exactly one of given and owned is set; owned means the caller let go of the arguments.
Json invoke(std::string_view name, const Json* given, Json* owned) {
  const Json& args = owned ? *owned : *given;
  const Function* f = table().find(name);
  if (!f) throw ArgumentError("Unknown function " + std::string(name));
  if (!args.is_array()) throw ArgumentError("Arguments must be a JSON array");
  const int n = static_cast<int>(args.size());
  if (n < f->minArgs || n > f->maxArgs) {
    // A function bound with 3 to 4 arguments and called with 2 answers "takes 3 to 4 arguments,
    // got 2".
    std::string want = f->minArgs == f->maxArgs
                           ? std::to_string(f->minArgs)
                           : std::to_string(f->minArgs) + " to " + std::to_string(f->maxArgs);
    throw ArgumentError(f->name + " takes " + want + " argument" +
                        (f->maxArgs == 1 && f->minArgs == 1 ? "" : "s") + ", got " +
                        std::to_string(n));
  }
  try {
    Json out = Json::object();
    if (f->handler) {
      GivenUp mark(owned);
      out["ok"] = f->handler(args);
    } else if (owned) {
      out["ok"] = f->consume(*owned);
    } else {
      // The caller still owns these arguments, so the handler takes apart a copy.
      Json copy = args;
      out["ok"] = f->consume(copy);
    }
    return out;
  } catch (const OpError& e) {
    Json out = Json::object();
    out["error"] = e.toJson();
    return out;
  } catch (const ArgumentError&) {
    // ArgumentError is itself a std::exception, so it must be rethrown before the last clause
    // would turn it into an "invalid" result.
    throw;
  } catch (const Json::exception& e) {
    // A JSON access of the wrong type inside a handler counts as a bad call, not a domain failure.
    throw ArgumentError(f->name + ": " + e.what());
  } catch (const std::exception& e) {
    Json out = Json::object();
    out["error"] = OpError("invalid", e.what()).toJson();
    return out;
  }
}

}  // namespace

const Json* argumentsOfThisCall() { return givenUp; }

Json call(std::string_view name, const Json& args) { return invoke(name, &args, nullptr); }
Json call(std::string_view name, Json&& args) { return invoke(name, nullptr, &args); }

namespace {
[[noreturn]] void bad(size_t index, const char* want) {
  // Indexes count from 0 but messages from 1, so index 0 reads "argument 1".
  throw ArgumentError("argument " + std::to_string(index + 1) + " must be " + want);
}
}  // namespace

const Json& arg(const Json& args, size_t index) {
  if (index >= args.size()) bad(index, "given");
  return args[index];
}
std::string argString(const Json& args, size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_string()) bad(index, "a string");
  return v.get<std::string>();
}
std::optional<std::string> argOptString(const Json& args, size_t index) {
  // Left out and null mean the same; any other kind that is not a string still throws.
  if (index >= args.size() || args[index].is_null()) return std::nullopt;
  return argString(args, index);
}
double argNumber(const Json& args, size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_number()) bad(index, "a number");
  return v.get<double>();
}
std::int64_t argInt(const Json& args, size_t index) {
  const Json& v = arg(args, index);
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    // JSON such as 1e3 or 5.0 arrives as a float and is accepted as 1000 or 5, while 5.5 is
    // refused.
    if (std::isfinite(d) && std::floor(d) == d) return static_cast<std::int64_t>(d);
  }
  bad(index, "a whole number");
}
bool argBool(const Json& args, size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_boolean()) bad(index, "true or false");
  return v.get<bool>();
}
const Json& argObject(const Json& args, size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_object()) bad(index, "an object");
  return v;
}
const Json& argArray(const Json& args, size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_array()) bad(index, "an array");
  return v;
}

}  // namespace sarn::bindings

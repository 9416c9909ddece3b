// Amounts, hours and the quick-entry grammars.
#include "bindings/table.h"
#include "text/money.h"
#include "text/quickadd.h"
#include "vault/state.h"

namespace sarn::bindings {

namespace {


// Only a JSON true switches an option on. A missing key, null, 1 or "true" all read as false
// without an error.
bool flag(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

void bindMoney(Table& t) {
  t.add("moneyText", 1, 2, [](const Json& a) {
    MoneyTextOptions options;
    if (a.size() > 1 && !a[1].is_null()) {
      const Json& o = argObject(a, 1);
      options.whole = flag(o, "whole");
      options.sign = flag(o, "sign");
      options.noSymbol = flag(o, "noSymbol");
    }
    return Json(moneyText(argNumber(a, 0), options));
  });
  t.add("hoursText", 1, 2, [](const Json& a) {
    // As lenient as flag: a second argument that is not a boolean is ignored.
    const bool oneDecimal = a.size() > 1 && a[1].is_boolean() && a[1].get<bool>();
    return Json(hoursText(argNumber(a, 0), oneDecimal));
  });
  t.add("parseMoney", 1, 1, [](const Json& a) {
    const Json& v = arg(a, 0);
    // Numbers and text go to separate overloads. Any other type gives null, the same answer as an
    // amount that cannot be read.
    if (v.is_number()) return orNull(parseMoney(v.get<double>()));
    if (v.is_string()) return orNull(parseMoney(v.get<std::string>()));
    return Json(nullptr);
  });
  t.add("amountToken", 1, 2, [](const Json& a) {
    // Keeps the text alive while amountToken looks at it through a view.
    auto next = argOptString(a, 1);
    auto amount = amountToken(argString(a, 0), next ? std::optional<std::string_view>(*next)
                                                    : std::nullopt);
    if (!amount) return Json(nullptr);
    Json out = Json::object();
    out["min"] = amount->min;
    out["used"] = amount->used;
    return out;
  });
  t.add("dayAtToken", 3, 3, [](const Json& a) {
    std::vector<std::string> tokens;
    for (const Json& tok : argArray(a, 0)) {
      // One item that is not text rejects the whole call; skipping it would shift the positions
      // that the index argument refers to.
      if (!tok.is_string()) throw ArgumentError("argument 1 must be an array of strings");
      tokens.push_back(tok.get<std::string>());
    }
    const std::int64_t index = argInt(a, 1);
    // Must come before the cast below, where -1 would turn into a huge unsigned position.
    if (index < 0) return Json(nullptr);
    auto day = dayAtToken(tokens, static_cast<std::size_t>(index), argString(a, 2));
    if (!day) return Json(nullptr);
    Json out = Json::object();
    out["day"] = day->day;
    out["used"] = day->used;
    return out;
  });
  t.add("parseHoursText", 2, 2, [](const Json& a) {
    auto entry = parseHoursText(argString(a, 0), argString(a, 1));
    return entry ? entry->toJson() : Json(nullptr);
  });
  // parseCapture(text, {today, document?}): the vault document, when given,
  // supplies the tags, handles and people.
  t.add("parseCapture", 2, 2, [](const Json& a) {
    const Json& context = argObject(a, 1);
    auto today = context.find("today");
    // Today has to come from the caller, as nothing here reads the clock. Only its being text is
    // checked.
    if (today == context.end() || !today->is_string())
      throw ArgumentError("argument 2 must hold today as a date");
    CaptureContext ctx;
    ctx.today = today->get<std::string>();
    // Declared outside the if because ctx.state is a bare pointer into it. Inside the block, the
    // state could be freed before parseCapture reads it.
    StatePtr state;
    auto document = context.find("document");
    // Without a document, ctx.state keeps its default and the capture is parsed without a vault.
    if (document != context.end() && !document->is_null()) {
      if (!document->is_object()) throw ArgumentError("argument 2: document must be an object");
      state = stateFromDocument(*document);
      ctx.state = state.get();
    }
    // The result is turned into JSON here, while the state is still held.
    return parseCapture(argString(a, 0), ctx).toJson();
  });
}

}  // namespace sarn::bindings

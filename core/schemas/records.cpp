/*
 * Checks a JSON record against the shape registered for its `type` and reports what doesn't fit,
 * as a list of issues or as one joined message. The first lookup builds the shared value shapes
 * and then the table from type name to shape; both are function-local statics, so later calls
 * reuse the same nodes. `validateRecord` calls `recordIssues`, which picks the shape through
 * `recordSchema` and hands the walk to `check`. The rules look at one record by itself: a
 * reference to another record is tested as text, not followed. Rules that span several fields are
 * refine functions, which run once the fields themselves have passed.
 */
#include "schemas/records.h"

#include <unordered_map>

#include "schemas/enums.h"
#include "schemas/text_rules.h"

namespace sarn {
namespace schema {
namespace {

using namespace sarn::textrule;

// ---- shared value shapes --------------------------------------------------

struct Common {
  // Members initialize in the order they are declared, and later ones take earlier ones as parts
  // (`ids` needs `id`, `payments` needs `payment`). Moving a member above one it uses would store
  // an unset pointer in the tree.
  const Shape* text = str();
  const Shape* id = str().rule(isIdentifier, "Invalid identifier");
  // Nullability is a flag on the shape node itself, so a shared node can't be nullable in one
  // field and not in another. That is why `id`, the dates and `money` each have a separate OrNull
  // twin.
  const Shape* idOrNull = str().rule(isIdentifier, "Invalid identifier").nullable();
  const Shape* ids = listOf(id);
  const Shape* texts = listOf(text);
  const Shape* localDate = str().rule(isLocalDate, "Invalid date");
  const Shape* localDateOrNull = str().rule(isLocalDate, "Invalid date").nullable();
  const Shape* localDateTime = str().rule(isLocalDateTime, "Invalid date-time");
  const Shape* localDateTimeOrNull = str().rule(isLocalDateTime, "Invalid date-time").nullable();
  // Money is a whole number; 12.5 fails, while 2.0 counts as the integer 2. No range is set, so
  // negative amounts pass.
  const Shape* money = integer();
  const Shape* moneyOrNull = integer().nullable();
  // The qualified name is needed: inside this struct `number` means the member being declared,
  // which hides the builder function. `boolean` and `vatRate` below have the same need.
  const Shape* number = sarn::schema::number();
  const Shape* boolean = sarn::schema::boolean();
  // Accepts nothing but `true`. A flag with this shape is cleared by leaving its key out, so
  // refine functions can test for the key without reading its value.
  const Shape* yes = literalTrue();
  const Shape* anything = any();
  const Shape* currency = str().rule(isCurrency, "Expected three capital letters");
  // A text rule is a plain function pointer, so a lambda used here can't capture. The digit limits
  // therefore have to be written inside its body.
  const Shape* decimal = str().rule(
      [](std::string_view s) { return isDecimalText(s, true, 15, 6); }, "Invalid decimal");
  // Unlike `localDate`, this accepts a day whose year isn't known. The message continues the field
  // path, as in "birthday: isn't a date (write ...)".
  const Shape* calendarDay = str().rule(
      isCalendarDay, "isn't a date (write 2026-03-14, or --03-14 without the year)");
  const Shape* handle = str().rule(isHandle, "Use lower-case letters, digits and dashes");
  const Shape* tag = str().rule(isTag, "Use lower-case letters, digits and dashes, starting with a letter");
  const Shape* groupKeys = listOf(str().rule(isGroupKey, "Invalid group key"));
  const Shape* rank = str().rule(isRank, "Invalid rank");
  const Shape* paymentTerms = integer().range(0, 365);
  const Shape* color = oneOf(palette());
  // Billing: the rounding rule, a project's budget and VAT terms.
  const Shape* rounding = object({
      req("interval", integer().range(0, 60)),
      req("direction", oneOf({"up", "nearest", "down"})),
      req("scope", oneOf({"entry", "day"})),
      req("minimum", integer().range(0, 60)),
  });
  const Shape* vatRate = sarn::schema::number().range(0, 100);
  // The date must be present but may be null, while `reference`, `imported` and `note` may be
  // missing altogether. Invoices, bills and the shares of a bill all use this shape.
  const Shape* payment = object({
      req("id", str()),
      req("date", str().rule(isLocalDate, "Invalid date").nullable()),
      req("amount", integer()),
      opt("reference", str()),
      opt("imported", literalTrue()),
      opt("note", str()),
  });
  const Shape* payments = listOf(payment);
  // Up to 20 entries, and an empty list is fine. The value is checked for length alone, because
  // the same shape serves emails, phones, addresses and urls.
  const Shape* contacts = listOf(object({
                                     req("value", str().len(1, 500)),
                                     opt("label", str().maxLen(40)),
                                     opt("pref", literalTrue()),
                                 }))
                              .items(0, 20)
                              .refine([](const Json& list, Issues& issues) {
                                // Counting keys is enough, because this runs after the entries
                                // have passed and `pref` can then hold nothing but `true`. No
                                // primary entry at all is allowed; two give one issue on the list
                                // as a whole, not on an entry.
                                int primary = 0;
                                for (const auto& e : list)
                                  if (e.is_object() && e.contains("pref")) ++primary;
                                if (primary > 1) issues.add("only one entry can be primary", true);
                              });
  const Shape* importFilled = object({req("importId", str()), req("fields", listOf(str()))});
  const Shape* source = oneOf({"manual", "import", "mail"});
};

// Built on first use, so `palette()` isn't called before something asks for a schema. The
// reference stays valid until the program ends, and shapes can keep pointers taken from it.
const Common& C() {
  static const Common c;
  return c;
}

// Types named here get the required `folder` field in `recordShape`. Adding a type makes existing
// records of it without a folder fail.
const std::vector<std::string> kPageTypes = {"note", "topic", "person", "org", "place", "project"};

bool isPage(std::string_view type) {
  for (const auto& t : kPageTypes)
    if (t == type) return true;
  return false;
}

// The common fields of every record, then the type's own.
const Shape* recordShape(std::string_view type, std::vector<Field> own, Refine refine = nullptr) {
  const Common& c = C();
  // Static, so the calls for the different types share one node instead of each leaving another
  // permanent copy behind.
  static const Shape* reminderList = listOf(object({req("key", str().len(1, SIZE_MAX))}));
  // Fields are checked in this order, and an issue limit cuts off the later ones. With a limit of
  // 3, a record with three broken common fields shows nothing about its own fields. A `title` must
  // be non-empty for an item, with up to 2000 UTF-16 units; for other types it may be null or
  // empty and stops at 300. `archived` may be null, but its key must be there.
  std::vector<Field> fields = {
      req("id", c.id),
      req("type", c.text),
      req("slug", str().len(1, 200)),
      req("title", type == "item" ? static_cast<const Shape*>(str().len(1, 2000))
                                  : static_cast<const Shape*>(str().maxLen(300).nullable())),
      req("aliases", c.texts),
      req("archived", c.localDateTimeOrNull),
      req("created", c.localDateTime),
      req("createdBy", c.text),
      req("updated", c.localDateTime),
      req("updatedBy", c.text),
      opt("ids", c.ids),
      opt("seeded", c.yes),
      opt("demo", c.yes),
  };
  // Settings declares its own `reminders`, an object instead of a list. Adding this one too would
  // give the same key two conflicting shapes.
  if (type != "settings") fields.push_back(opt("reminders", reminderList));
  if (isPage(type)) fields.push_back(req("folder", c.id));
  // The type's own fields go after the common ones. `own` is a by-value copy, so its fields can be
  // moved out.
  for (auto& f : own) fields.push_back(std::move(f));
  Builder b = object(std::move(fields));
  // A record-level refine sees the whole object, common fields included, and is skipped when a
  // field has already failed.
  if (refine) b.refine(refine);
  return b;
}

// Appends in place, so where a caller invokes it decides where these three fields stand in the
// checking order. Person and org both call it before adding their remaining fields.
void importMarks(std::vector<Field>& fields) {
  const Common& c = C();
  fields.push_back(opt("source", c.source));
  fields.push_back(opt("importId", c.text));
  fields.push_back(opt("importFilled", c.importFilled));
}

// "status done must match done": a task is done exactly when it has a done stamp.
void statusMatchesDone(const Json& task, Issues& issues) {
  auto status = task.find("status");
  if (status == task.end()) return;
  auto done = task.find("done");
  const bool isDone = status->is_string() && *status == "done";
  // A missing `done` and a null one both count as not stamped.
  const bool hasStamp = done != task.end() && !done->is_null();
  if (isDone != hasStamp) issues.addAt("status", "status done must match done", true);
}

using Table = std::unordered_map<std::string, const Shape*>;

// Runs once, from `table()`. Each key must equal the name passed to `recordShape`, since that name
// decides the title limits, the folder and the reminders. A new type also has to be added to
// `schemaTypes()`, which keeps a separate list.
Table buildTable() {
  const Common& c = C();
  Table t;

  // Both own fields are optional, so a note needs no more than the common fields and, being a
  // page, its folder.
  t["note"] = recordShape("note", {opt("date", c.localDate), opt("event", c.id)});

  t["topic"] = recordShape("topic", {
      req("sources", c.ids),
      opt("maintainedBy", oneOf({"claude"})),
      opt("kind", oneOf({"topic", "analysis", "source", "overview", "index", "log"})),
      opt("tags", c.texts),
  });

  {
    // Built as a named vector instead of inline, so that `importMarks` can insert its fields
    // between this group and the next.
    std::vector<Field> f = {
        req("handle", c.handle),
        opt("org", c.id),
        opt("role", c.text),
        opt("language", c.text),
        opt("country", c.text),
        opt("channel", oneOf({"WhatsApp", "Viber", "Email", "SMS"})),
        req("tags", c.texts),
        opt("isYou", c.yes),
        opt("emails", c.contacts),
        opt("phones", c.contacts),
        opt("addresses", c.contacts),
        opt("urls", c.contacts),
        opt("groups", c.groupKeys),
        opt("groupsOff", c.groupKeys),
        opt("iban", str().maxLen(40)),
    };
    importMarks(f);
    // These fields are all optional, so a person without any of them passes. `birthday`, `metOn`
    // and the entries of `dates` take a day without its year; `lastTouch` needs a full date. A
    // relation can link a record through `to`, carry a plain `name`, or both, and needs just its
    // `kind`. The loop moves the fields out of a temporary vector that lives until the loop ends.
    for (auto& extra : std::vector<Field>{
             opt("firstName", str().maxLen(200)),
             opt("lastName", str().maxLen(200)),
             opt("nickname", str().maxLen(200)),
             opt("pronouns", str().maxLen(40)),
             opt("otherOrgs", listOf(object({req("org", c.id), opt("role", c.text)})).items(0, 20)),
             opt("birthday", c.calendarDay),
             opt("metOn", c.calendarDay),
             opt("dates", listOf(object({
                                     req("kind", oneOf({"anniversary", "nameday", "other"})),
                                     opt("label", str().maxLen(40)),
                                     req("date", c.calendarDay),
                                 }))
                              .items(0, 20)),
             opt("relations", listOf(object({
                                         opt("to", c.id),
                                         opt("name", str().maxLen(200)),
                                         req("kind", oneOf({"partner", "parent", "child", "sibling",
                                                            "relative", "friend", "colleague", "manager",
                                                            "report", "introducedBy", "introduced",
                                                            "other"})),
                                         opt("label", str().maxLen(40)),
                                     }))
                                  .items(0, 50)),
             opt("howWeMet", str().maxLen(500)),
             opt("keepInTouch", oneOf({"2w", "1m", "3m", "6m", "1y"})),
             opt("lastTouch", c.localDate),
             opt("billingAddress", str().maxLen(500)),
             opt("rate", c.money),
             opt("paymentTerms", c.paymentTerms),
             opt("importNote", str().maxLen(5000)),
         })
      f.push_back(std::move(extra));
    t["person"] = recordShape("person", std::move(f));
  }

  {
    // The contact and group shapes are the same nodes a person uses, so a limit changed in
    // `Common` moves for both types.
    std::vector<Field> f = {
        req("handle", c.handle),
        opt("short", c.text),
        opt("kind", oneOf(enumValues("orgKind"))),
        opt("taxId", c.text),
        opt("website", c.text),
        opt("emails", c.contacts),
        opt("phones", c.contacts),
        opt("addresses", c.contacts),
        opt("groups", c.groupKeys),
        opt("groupsOff", c.groupKeys),
        opt("iban", str().maxLen(40)),
    };
    importMarks(f);
    f.push_back(opt("paymentTerms", c.paymentTerms));
    f.push_back(opt("defaultCategory", c.text));
    f.push_back(opt("related", c.id));
    t["org"] = recordShape("org", std::move(f));
  }

  // `units` and `readings` are required but may be empty lists. A reading names its unit as free
  // text, and its liters may be fractional but not negative. `touristTax` may be missing, yet when
  // present it needs both prices.
  t["place"] = recordShape("place", {
      req("tag", c.tag),
      req("kind", oneOf(enumValues("placeKind"))),
      req("address", c.text),
      req("color", c.color),
      req("sharedMeters", c.boolean),
      req("units", listOf(object({req("unit", c.text), req("person", c.id)}))),
      req("readings", listOf(object({
                          req("id", c.text),
                          req("unit", c.text),
                          req("date", c.localDate),
                          req("liters", number().atLeast(0)),
                      }))),
      req("utilitiesToTenant", c.boolean),
      req("monthlyBills", c.texts),
      opt("touristTax", object({req("adult", c.money), req("child", c.money)})),
  });

  // A budget needs all four of its keys, with 1 to 20 thresholds that are whole numbers; an empty
  // threshold list fails, so a project without a budget leaves the key out. In `vat`, by contrast,
  // both keys are optional and an empty object passes.
  t["project"] = recordShape("project", {
      req("tag", c.tag),
      opt("client", c.id),
      req("status", oneOf(enumValues("projectStatus"))),
      opt("repo", c.text),
      opt("rate", c.money),
      opt("color", c.color),
      opt("rounding", c.rounding),
      opt("budget", object({
                        req("kind", oneOf({"hours", "amount"})),
                        req("value", integer().atLeast(1)),
                        req("period", oneOf({"total", "month"})),
                        req("thresholds", listOf(integer().range(1, 1000)).items(1, 20)),
                    })),
      opt("vat", object({opt("rate", c.vatRate), opt("reverseCharge", c.yes)})),
      opt("notWorkTime", c.boolean),
  });

  // `number`, `billTo`, `printedParty` and `reminded` are required yet nullable: the key has to be
  // written even when there is no value. There must be at least one line, and a line's own `rate`
  // is optional. Prices are whole numbers, while quantities and the figures in `totals` may be
  // fractional. The sums are not recomputed here.
  t["invoice"] = recordShape("invoice", {
      req("number", integer().positive().nullable()),
      req("year", integer().range(2000, 2100)),
      req("status", oneOf(enumValues("invoiceStatus"))),
      req("issueDate", c.localDate),
      req("dueDate", c.localDate),
      req("lines", listOf(object({
                              req("desc", c.text),
                              req("sub", c.text),
                              req("qty", c.number),
                              req("unit", c.text),
                              req("price", c.money),
                              opt("rate", c.vatRate),
                              opt("tracked", number().atLeast(0)),
                          }))
                       .items(1, SIZE_MAX)),
      req("category", c.text),
      req("billTo", c.idOrNull),
      opt("project", c.id),
      opt("place", c.id),
      opt("stay", c.id),
      req("printedParty", object({req("name", c.text), req("address", c.text)}).nullable()),
      req("payments", c.payments),
      req("reminded", c.localDateTimeOrNull),
      opt("tax", object({
                     req("rate", c.vatRate),
                     req("reverseCharge", c.boolean),
                     req("exempt", c.boolean),
                     req("sellerVatId", c.text),
                     req("clientVatId", c.text),
                     req("note", c.text),
                 })),
      opt("totals", object({
                        req("subtotal", c.number),
                        req("rates", listOf(object({req("rate", c.vatRate), req("base", c.number), req("tax", c.number)}))),
                        req("tax", c.number),
                        req("total", c.number),
                        req("note", c.text),
                    })),
  });

  {
    // Static so that the lambda below can use it: a refine is a bare function pointer and can't
    // capture a local. `from` may be left out, `to` may not.
    static const Shape* periodRange = object({opt("from", C().localDate), req("to", C().localDate)});
    // A shape has a single kind, so a value that may be text or an object needs a custom check.
    // "2026-03" goes to the month rule, {"to": "2026-03-31"} goes to the range shape, and a value
    // of another kind, null included, is reported by its kind word.
    const Shape* period = custom([](const Json& v, Issues& issues) {
      if (v.is_string()) {
        if (!isYearMonth(v.get_ref<const std::string&>())) issues.add("Expected a month like 2026-03");
      } else if (v.is_object()) {
        // Passing on the same `issues` keeps the current path and limit, so a bad end date is
        // reported under "period.to".
        check(*periodRange, v, issues);
      } else {
        issues.add(std::string("Expected string or object, received ") + kindWord(v));
      }
    });
    // The amount may be null, but a share's amount may not. Payments are kept in two places, on
    // the bill and on each share, and both lists must be present even when empty.
    t["bill"] = recordShape("bill", {
        req("kind", oneOf(enumValues("billKind"))),
        req("place", c.id),
        opt("issuer", c.id),
        req("period", period),
        req("amount", c.moneyOrNull),
        opt("dueDate", c.localDate),
        req("status", oneOf(enumValues("billStatus"))),
        req("split", oneOf(enumValues("billSplit"))),
        req("shares", listOf(object({
                          req("person", c.id),
                          req("basis", c.text),
                          req("value", c.number),
                          req("amount", c.money),
                          req("payments", c.payments),
                          req("requested", c.localDateTimeOrNull),
                      }))),
        req("payments", c.payments),
    });
  }

  // The three money fields are independent of one another, and each may be left out.
  t["stay"] = recordShape("stay", {
      req("kind", oneOf(enumValues("stayKind"))),
      req("place", c.id),
      req("guest", c.id),
      req("start", c.localDate),
      req("end", c.localDate),
      opt("gross", c.money),
      opt("net", c.money),
      opt("rent", c.money),
  });

  {
    // These two are static for the same reason as the bill's range: the check below can't capture
    // them.
    static const Shape* atReminder = object({req("at", C().localDateTime)});
    static const Shape* offsetReminder = object({req("offset", integer())});
    // Chooses the shape by which key is present, so the issues name the form the caller seems to
    // have meant.
    const Shape* reminder = custom([](const Json& v, Issues& issues) {
      if (!v.is_object()) {
        issues.add(std::string("Expected object, received ") + kindWord(v));
      } else if (v.contains("offset") && !v.contains("at")) {
        // Taken when `offset` stands alone. The offset may be negative, since the shape sets no
        // range.
        check(*offsetReminder, v, issues);
      } else {
        // Covers the rest: an empty object is told that `at` is missing. With both keys present
        // `at` is checked and `offset` is ignored, because shapes allow unknown keys.
        check(*atReminder, v, issues);
      }
    });
    // `done` must be present, as null or a stamp, while `status` is optional. The refine belongs
    // to the record itself, so it compares top-level keys.
    t["todo"] = recordShape(
        "todo",
        {
            req("text", str().len(1, 2000)),
            req("done", c.localDateTimeOrNull),
            opt("day", c.localDate),
            opt("time", str().rule(isClockText, "Expected a time like 09:30")),
            opt("duration", integer().positive()),
            req("people", c.ids),
            opt("reminder", reminder),
            opt("context", c.id),
            opt("about", c.id),
            opt("project", c.id),
            opt("status", oneOf(enumValues("taskStatus"))),
            opt("rank", c.rank),
        },
        statusMatchesDone);
  }

  // `source` takes its values from the "timeSource" list, not from the manual/import/mail shape
  // that person and org use.
  t["event"] = recordShape("event", {
      req("start", c.localDateTime),
      req("end", c.localDateTime),
      req("allDay", c.boolean),
      req("calendar", str().len(1, 200)),
      req("attendees", c.ids),
      req("source", oneOf(enumValues("timeSource"))),
  });

  // The four parts are optional and independent, so one item may have a task, a time, both or
  // neither. The done rule is attached to the `task` object instead of the record, so an item
  // without a task never runs it. All keys inside `links` are optional too, and an empty object
  // passes.
  t["item"] = recordShape("item", {
      opt("task", object({
                      req("status", oneOf(enumValues("taskStatus"))),
                      req("done", c.localDateTimeOrNull),
                      opt("day", c.localDate),
                      opt("deadline", c.localDate),
                      opt("duration", integer().positive()),
                      opt("rank", c.rank),
                  })
                      .refine(statusMatchesDone)),
      opt("time", object({
                      req("start", c.localDateTime),
                      req("end", c.localDateTime),
                      req("allDay", c.boolean),
                      req("source", oneOf(enumValues("timeSource"))),
                  })),
      opt("body", object({req("folder", c.id), opt("date", c.localDate)})),
      opt("links", object({
                       opt("people", c.ids),
                       opt("project", c.id),
                       opt("place", c.id),
                       opt("about", c.id),
                       opt("aboutAt", integer().atLeast(0)),
                   })),
  });

  // `parent` has to be written even when it is null, and `dir` can't be empty.
  t["folder"] = recordShape("folder", {
      req("tree", oneOf(enumValues("folderTree"))),
      req("parent", c.idOrNull),
      req("dir", str().len(1, SIZE_MAX)),
      req("locked", c.boolean),
      opt("bind", c.id),
  });

  // An operation needs its `op` name as text, but the name isn't compared with a list and `args`
  // may hold any JSON. Code that carries out operations can't rely on this check for their
  // arguments.
  t["proposal"] = recordShape("proposal", {
      req("source", oneOf(enumValues("proposalSource"))),
      req("summary", c.text),
      req("ops", listOf(object({req("op", c.text), opt("args", c.anything)}))),
      req("status", oneOf(enumValues("proposalStatus"))),
  });

  // `isin` is required but may be null, so having none is stated openly. `ter` is decimal text,
  // not a JSON number.
  t["security"] = recordShape("security", {
      req("symbol", str().len(1, 20)),
      req("exchange", str().len(1, 20)),
      req("isin", str().rule(isIsin, "Invalid ISIN").nullable()),
      req("ccy", c.currency),
      req("kind", oneOf({"etf", "stock", "fund", "bond"})),
      req("sleeve", oneOf({"core", "satellite"})),
      opt("ter", c.decimal),
      opt("dist", oneOf({"acc", "dist"})),
      opt("domicile", str().maxLen(40)),
      opt("sector", str().maxLen(60)),
  });

  // Quantities and prices are text checked by a decimal rule, so a JSON number such as 1.5 fails.
  // `fx` is required and has tighter arguments than the shared decimal. `account` is refused when
  // `holdsAccountId` matches, which keeps the field to labels.
  t["txn"] = recordShape("txn", {
      req("date", c.localDate),
      req("kind", oneOf({"buy", "sell", "div", "wht", "fee", "interest", "deposit", "withdrawal", "split"})),
      opt("security", c.id),
      opt("qty", c.decimal),
      opt("price", c.decimal),
      opt("fee", c.decimal),
      opt("amount", c.decimal),
      req("ccy", c.currency),
      req("fx", str().rule([](std::string_view s) { return isDecimalText(s, false, 9, 8); },
                           "Invalid exchange rate")),
      opt("ratio", str().rule(
                       [](std::string_view s) {
                         auto colon = s.find(':');
                         // Without this test `substr` would get the "not found" position: the left
                         // part would be the whole text, and adding 1 would wrap to 0.
                         if (colon == std::string_view::npos) return false;
                         // Splits at the first colon. "2:1" gives "2" and "1" and passes; "2:1:3"
                         // leaves "1:3" on the right, where the colon isn't a digit, and ":1" has
                         // an empty left part.
                         return allChars(s.substr(0, colon), 1, 6, isDigit) &&
                                allChars(s.substr(colon + 1), 1, 6, isDigit);
                       },
                       "Expected a ratio like 2:1")),
      req("account", str().len(1, 40).rule([](std::string_view s) { return !holdsAccountId(s); },
                                           "is an account id, not a label (W-INV-2)")),
      req("source", oneOf({"manual", "ibkr", "demo"})),
      opt("ext", str().rule(
                     [](std::string_view s) {
                       // The size test comes first, so "ibkr:" with nothing after it fails and
                       // `substr(5)` always has at least one character.
                       return s.size() > 5 && s.substr(0, 5) == "ibkr:" &&
                              allChars(s.substr(5), 1, 64,
                                       [](char ch) { return isWordChar(ch) || ch == '.' || ch == '-'; });
                     },
                     "Invalid external reference")),
      opt("importId", str().maxLen(80)),
  });

  {
    const Shape* point = custom([](const Json& v, Issues& issues) {
      // The early return protects the indexing below: `v[0]` and `v[1]` are read once the value is
      // known to be a two-element array.
      if (!v.is_array() || v.size() != 2) {
        issues.add("Expected a [date, value] pair");
        return;
      }
      // Both slots are tested, so one point can give two issues. The slot number becomes part of
      // the path: ["2026-03-14", 1.5] as the first point is reported at "points.0.1", because the
      // value must be text.
      if (!v[0].is_string() || !isLocalDate(v[0].get_ref<const std::string&>())) issues.addAt("0", "Invalid date");
      if (!v[1].is_string() || !isDecimalText(v[1].get_ref<const std::string&>(), false, 15, 8))
        issues.addAt("1", "Invalid decimal");
    });
    t["series"] = recordShape("series", {
        req("of", str().rule(
                      [](std::string_view s) {
                        // Six characters starting with "fx:" are decided here and don't fall
                        // through: "fx:USD" passes and "fx:usd" fails. Other text has to be a
                        // record identifier.
                        if (s.size() == 6 && s.substr(0, 3) == "fx:") return allChars(s.substr(3), 3, 3, isUpper);
                        return isIdentifier(s);
                      },
                      "Invalid identifier")),
        req("year", integer().range(1900, 2999)),
        req("source", oneOf({"ibkr", "ecb", "eodhd", "manual", "demo"})),
        req("points", listOf(point)),
    });
  }

  // Start, end, minutes and hours are each optional and are not compared with one another here.
  // `hours` may be fractional but must be above 0, while `minutes` is a whole number from 1. The
  // description may be empty, though it can't contain a line break.
  t["timeentry"] = recordShape("timeentry", {
      opt("project", c.id),
      opt("item", c.id),
      req("desc", str().maxLen(500).rule([](std::string_view s) { return !hasLineBreak(s); },
                                         "Must be one line")),
      req("date", c.localDate),
      opt("start", str().rule(isInstantText, "Expected a time with its offset")),
      opt("end", str().nullable()),
      opt("minutes", integer().range(1, 44640)),
      opt("hours", number().positive()),
      opt("rate", c.money),
      req("tags", c.texts),
      opt("invoice", c.id),
      opt("device", str().maxLen(80)),
      opt("legacy", object({
                        req("project", c.id),
                        req("id", c.text),
                        opt("pin", str().rule(isPin, "Invalid pin")),
                        opt("migratedPin", str().rule(isPin, "Invalid pin")),
                    })),
  });

  // Corrections may be missing or empty and stop at 2000. The position `i` can't be negative, but
  // it isn't compared with the length of the item's text.
  t["transcript"] = recordShape("transcript", {
      req("item", c.id),
      req("engine", str().maxLen(80)),
      req("lang", str().maxLen(8)),
      req("createdAt", c.localDateTime),
      opt("corrections", listOf(object({
                                    req("i", integer().atLeast(0)),
                                    req("text", str().maxLen(500)),
                                    req("at", c.localDateTime),
                                }))
                             .items(0, 2000)),
  });

  // Working time: schedules from a date on, absences, public holidays and
  // the work settings (the starting balance, the vacation allowance).
  {
    const Shape* clock = str().rule(isClockText, "Expected a time like 08:00");
    // A null window is allowed, so a list of seven can keep its positions when some entries have
    // no hours. A window that isn't null needs both ends.
    const Shape* window = object({req("start", clock), req("end", clock)}).nullable();
    // Equal bounds make both lists exactly seven long, so code may index them by position.
    // `window` as a whole is optional.
    t["schedule"] = recordShape("schedule", {
        req("from", c.localDate),
        req("minutes", listOf(integer().range(0, 1440)).items(7, 7)),
        opt("window", listOf(window).items(7, 7)),
    });
    t["absence"] = recordShape(
        "absence",
        {
            req("kind", oneOf({"vacation", "sick", "holiday", "other"})),
            req("from", c.localDate),
            req("to", c.localDate),
            opt("half", c.yes),
            opt("note", str().maxLen(500)),
        },
        [](const Json& a, Issues& issues) {
          auto from = a.find("from");
          auto to = a.find("to");
          // Keeps the rule usable on its own: without two texts there is nothing to compare, and a
          // missing or mistyped date is already the field shapes' issue.
          if (from == a.end() || to == a.end() || !from->is_string() || !to->is_string()) return;
          // Compares the dates as text, which follows calendar order because they are written year
          // first. From "2026-03-14" to "2026-03-12" fails at `to`; equal dates are a one-day
          // absence and pass.
          if (*to < *from) issues.addAt("to", "ends before it starts", true);
          else if (a.contains("half") && *to != *from) issues.addAt("half", "a half day covers one day", true);
        });
    t["holiday"] = recordShape("holiday", {
        req("date", c.localDate),
        req("name", str().len(1, 200)),
        opt("yearly", c.yes),
        opt("source", oneOf({"manual", "ical"})),
    });
    // The starting minutes may be negative, so a balance can begin in debt. The allowance may be
    // fractional, which leaves room for half days.
    t["worktime"] = recordShape("worktime", {
        opt("start", object({req("date", c.localDate), req("minutes", integer().range(-1000000, 1000000))})),
        opt("allowance", number().range(0, 366)),
    });
  }

  t["mark"] = recordShape("mark", {req("rowKey", c.text)});

  // The business texts are required but may be empty, as no minimum length is set.
  // `touristTaxPayment` and `templates` must be present, yet their contents are not looked at.
  // `paymentTerms` is any whole number here, without the 0 to 365 range used for a person or an
  // org. The `vat` object also differs from a project's: its three keys are all required.
  t["settings"] = recordShape("settings", {
      opt("reminders", object({req("lockScreenSafe", c.boolean)})),
      req("business", object({
                          req("name", c.text), req("owner", c.text), req("address", c.text),
                          req("email", c.text), req("phone", c.text), req("iban", c.text),
                          req("bic", c.text), req("taxNo", c.text), req("regNo", c.text),
                      })),
      req("vatNote", c.text),
      req("paymentTerms", integer()),
      req("ddv", object({req("threshold", c.money), req("countRent", c.boolean)})),
      req("categories", c.texts),
      opt("groups", listOf(object({
                        req("key", str().rule(isGroupKey, "Invalid group key")),
                        req("label", str().len(1, 40)),
                        req("rank", c.text),
                        req("auto", oneOf({"invoice", "stay", "lease", "bill", "ownCompany"}).nullable()),
                        opt("hidden", c.yes),
                    }))),
      opt("imports", listOf(object({
                         req("id", c.text),
                         req("at", c.text),
                         req("actor", c.text),
                         req("created", integer()),
                         req("merged", integer()),
                         opt("undone", c.text),
                     }))),
      req("touristTaxPayment", c.anything),
      req("templates", c.anything),
      opt("rounding", c.rounding),
      opt("vat", object({req("rate", c.vatRate), req("id", str().maxLen(40)), req("exempt", c.boolean)})),
  });

  return t;
}

// The table isn't changed after it is built, so the pointers handed out by `recordSchema` stay
// valid and lookups need no lock.
const Table& table() {
  static const Table t = buildTable();
  return t;
}

}  // namespace

const Shape* recordSchema(std::string_view type) {
  const Table& t = table();
  // The map is keyed by `std::string` with the default hash, which can't search by a view, so the
  // name is copied for the lookup.
  auto it = t.find(std::string(type));
  return it == t.end() ? nullptr : it->second;
}

const std::vector<std::string>& schemaTypes() {
  // Written out by hand because the map has no stable order to list. The names have to match the
  // keys set in `buildTable`: a type missing here would still validate but wouldn't be listed.
  static const std::vector<std::string> types = {
      "note", "topic", "person", "org", "place", "project", "invoice", "bill", "stay", "todo", "event",
      "item", "folder", "proposal", "security", "txn", "series", "timeentry", "transcript", "mark",
      "settings", "schedule", "absence", "holiday", "worktime"};
  return types;
}

std::vector<Issue> recordIssues(const Json& record, std::size_t limit) {
  Issues issues(limit);
  // Comes before the key lookup, which makes sense only for an object. The issue has no path,
  // since it concerns the record itself.
  if (!record.is_object()) {
    issues.add(std::string("Expected object, received ") + kindWord(record));
    return issues.list();
  }
  auto type = record.find("type");
  // A missing type, one that isn't text and a name without a schema all end as a null shape and
  // share the branch below.
  const Shape* shape = type != record.end() && type->is_string()
                           ? recordSchema(type->get_ref<const std::string&>())
                           : nullptr;
  if (!shape) {
    // The test for a missing key must stay first, as the later ones dereference the iterator. The
    // word shows what was found: no key gives "unknown type undefined", 7 gives "unknown type 7",
    // and a list gives "unknown type array".
    std::string word = type == record.end()          ? "undefined"
                       : type->is_string()             ? type->get<std::string>()
                       : type->is_number() || type->is_boolean() ? stringify(*type)
                       : type->is_null()               ? "null"
                                                       : kindWord(*type);
    issues.add("unknown type " + word);
    // Stops here because without a shape there are no fields to check, so an unknown type gives
    // exactly this one issue.
    return issues.list();
  }
  check(*shape, record, issues);
  return issues.list();
}

}  // namespace schema

std::optional<std::string> validateRecord(const Json& record) {
  // The limit of 3 keeps the message short; a caller that needs more calls `recordIssues` with its
  // own limit.
  auto issues = schema::recordIssues(record, 3);
  if (issues.empty()) return std::nullopt;
  std::string out;
  for (const auto& issue : issues) {
    if (!out.empty()) out += "; ";
    out += issue.text();
  }
  return out;
}

}  // namespace sarn

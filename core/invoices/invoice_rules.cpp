/*
 * Turns time entries into priced invoice lines, decides which entries may be billed, and shapes
 * stored invoices for display. A preview and a new draft take the same path: draftRefusal screens
 * each entry, a billing rule may supply the minutes, buildLines groups and prices them, and
 * linesTotal adds up the rounded amounts. Entries and invoices are tied only by the entry's
 * "invoice" field, which claimedEntries reads from the invoice's side and entryBilling from the
 * entry's. The vault state is taken as const throughout, so results come back as new JSON. Prices
 * and totals are in cents.
 */
#include "invoices/invoice_rules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "billing/invoice_billing.h"
#include "billing/rounding.h"
#include "billing/tax.h"
#include "records/op_error.h"
#include "text/dates.h"
#include "text/money.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time/views.h"

namespace sarn::invoices {

using time::fieldOf;
using time::has;
using time::textOf;

namespace {

// Null, a missing member or a boolean gives empty text, which invoiceName takes to mean that no
// number has been given yet.
std::string scalarText(const Json* v) {
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  if (v->is_number()) return numberText(v->get<double>());
  return {};
}

// A missing or non-numeric value counts as 0, so an unnumbered draft can't raise the highest
// number in nextNumber.
std::int64_t intOf(const Json& rec, std::string_view key) {
  const Json* v = fieldOf(rec, key);
  return v && v->is_number() ? static_cast<std::int64_t>(v->get<double>()) : 0;
}

// "3. 11. 2026", the form of every date the invoice prints, or empty for a
// text that is not a date.
std::string printedDate(const std::string& date) { return isValidDate(date) ? shortDate(date) : std::string(); }

// Dates compare as text, which follows the calendar because the year comes first. An entry without
// a readable start counts as 0 and so precedes the day's later starts. The id settles ties, which
// makes the line order independent of the order the entries were picked in.
bool entryBefore(const RecordPtr& a, const RecordPtr& b) {
  const std::string da = textOf(*a, "date"), db = textOf(*b, "date");
  if (da != db) return da < db;
  const auto sa = time::momentOf(textOf(*a, "start")), sb = time::momentOf(textOf(*b, "start"));
  if (sa.value_or(0) != sb.value_or(0)) return sa.value_or(0) < sb.value_or(0);
  return textOf(*a, "id") < textOf(*b, "id");
}

const Json* projectOf(const VaultState& state, const Json& entry) {
  const std::string project = textOf(entry, "project");
  return project.empty() ? nullptr : state.record(project);
}

// The text falls back from the entry's own description to the project's title, and to "Work" when
// the entry has no project or its record is gone.
std::string descOf(const Json& entry, const VaultState& state) {
  const std::string desc = textOf(entry, "desc");
  if (!desc.empty()) return desc;
  const Json* project = projectOf(state, entry);
  return project ? textOf(*project, "title") : std::string("Work");
}

std::string dateSpan(const std::string& first, const std::string& last) {
  return first == last ? shortDate(first) : dateRangeLabel(first, last);
}

}  // namespace

std::optional<Grouping> groupingNamed(std::string_view name) {
  if (name == "entry") return Grouping::Entry;
  if (name == "day") return Grouping::Day;
  if (name == "desc") return Grouping::Description;
  return std::nullopt;
}

// Has to stay the inverse of groupingNamed: a draft stores this text under "grouping", in the same
// words a request uses.
std::string_view groupingName(Grouping g) {
  switch (g) {
    case Grouping::Entry: return "entry";
    case Grouping::Day: return "day";
    case Grouping::Description: return "desc";
  }
  return "entry";
}

bool isRounding(int minutes) {
  return minutes == 0 || minutes == 1 || minutes == 6 || minutes == 15 || minutes == 30;
}

// Missing or null members keep the defaults, but a value that is present and unknown is refused,
// not ignored.
LineOptions lineOptionsOf(const Json& args) {
  LineOptions options;
  if (!args.is_object()) return options;
  if (auto it = args.find("group"); it != args.end() && !it->is_null()) {
    auto g = it->is_string() ? groupingNamed(it->get<std::string>()) : std::nullopt;
    if (!g) throw OpError("invalid", "Group lines per entry, per day or per description", "group");
    options.grouping = *g;
  }
  if (auto it = args.find("round"); it != args.end() && !it->is_null()) {
    // A non-number becomes -1, which isRounding turns down. The floor test catches fractions,
    // which the cast would otherwise cut to an allowed step, as 6.5 to 6.
    const double r = it->is_number() ? it->get<double>() : -1;
    if (r != std::floor(r) || !isRounding(static_cast<int>(r)))
      throw OpError("invalid", "Round up to 1, 6, 15 or 30 minutes, or not at all", "round");
    options.rounding = static_cast<int>(r);
  }
  return options;
}

double billedMinutes(const Json& entry, int rounding) {
  const double minutes = time::entryMinutes(entry);
  if (rounding <= 0) return minutes;
  // Rounds up to the next full step: 61 minutes in steps of 15 is 4.07 steps, so 5 steps or 75
  // minutes. The small subtraction keeps an exact multiple that floating point left a hair too
  // high from gaining another step.
  return std::ceil(minutes / rounding - 1e-9) * rounding;
}

// Two decimals, the precision the lines are stored in: 50 minutes is 0.8333 hours and becomes
// 0.83.
double hoursQty(double minutes) { return time::roundHalfUp(minutes / 60.0 * 100.0) / 100.0; }

Json buildLines(std::vector<RecordPtr> entries, const VaultState& state, const LineOptions& options) {
  // Sorts the by-value copy, leaving the caller's list alone. Groups are created as entries are
  // met, so this order is also the order of the lines.
  std::stable_sort(entries.begin(), entries.end(), entryBefore);
  // One line in the making. The price stays unrounded until the line is written, and tracked is
  // filled only when a billing rule sets the minutes.
  struct Group {
    std::string desc;
    std::vector<std::string> subs;
    std::string first, last;
    double minutes = 0;
    double tracked = 0;
    double price = 0;
  };
  std::vector<Group> groups;
  // Holds positions in groups, not the groups themselves, because walking the map would order the
  // lines by key instead of by date.
  std::map<std::string, std::size_t> byKey;
  for (const auto& e : entries) {
    const double price = time::effectiveRate(*e, state);
    const std::string date = textOf(*e, "date");
    const std::string desc = descOf(*e, state);
    std::string key;
    switch (options.grouping) {
      case Grouping::Entry: key = textOf(*e, "id"); break;
      case Grouping::Day: key = date; break;
      case Grouping::Description: key = desc; break;
    }
    // The price is part of the key because a line carries a single price: the same description at
    // 8500 and at 9000 cents makes two lines. The control character keeps the text and the price
    // from running together.
    key += '\x1f' + numberText(price);
    // For a new key the stored index is the place the push below will fill; for a known key
    // emplace changes nothing and returns the existing index.
    auto [it, fresh] = byKey.emplace(key, groups.size());
    if (fresh) {
      Group g;
      g.desc = options.grouping == Grouping::Day ? shortDate(date) : desc;
      g.first = date;
      g.price = price;
      groups.push_back(std::move(g));
    }
    // Taken after the push, which can move the vector's elements and would invalidate an earlier
    // reference.
    Group& g = groups[it->second];
    if (options.billed) {
      // The billed minutes must have been worked out for these same entries, since each id is
      // looked up there. The request's rounding plays no part in this branch.
      g.minutes += options.billed->at(textOf(*e, "id"));
      g.tracked += time::entryMinutes(*e);
    } else {
      // Each entry is rounded before it is added: three of 10 minutes in steps of 15 bill 45
      // minutes, where rounding their sum would bill 30.
      g.minutes += billedMinutes(*e, options.rounding);
    }
    // An empty last sorts before any date, so the first entry sets it. The minimum has no such
    // start, which is why first is filled when the group is made.
    g.last = std::max(g.last, date);
    g.first = std::min(g.first, date);
    // A day's line names each description once, in the order of the entries.
    if (options.grouping == Grouping::Day && std::find(g.subs.begin(), g.subs.end(), desc) == g.subs.end())
      g.subs.push_back(desc);
  }
  Json lines = Json::array();
  for (const auto& g : groups) {
    std::string sub;
    if (options.grouping == Grouping::Day) {
      for (const auto& s : g.subs) sub += (sub.empty() ? "" : "; ") + s;
    } else {
      sub = dateSpan(g.first, g.last);
    }
    Json line = Json::object();
    line["desc"] = g.desc;
    line["sub"] = sub;
    // Hours are rounded once, on the group's sum: two entries of 10 minutes give 0.33, not twice
    // 0.17.
    line["qty"] = hoursQty(g.minutes);
    line["unit"] = "h";
    line["price"] = static_cast<std::int64_t>(time::roundHalfUp(g.price));
    if (options.billed) line["tracked"] = g.tracked;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Rounded to whole cents per line: 0.83 hours at 8501 is 7055.83 and becomes 7056. A line without
// a numeric quantity and price counts as 0.
double lineAmount(const Json& line) {
  const Json* qty = fieldOf(line, "qty");
  const Json* price = fieldOf(line, "price");
  if (!qty || !price || !qty->is_number() || !price->is_number()) return 0;
  return time::roundHalfUp(qty->get<double>() * price->get<double>());
}

// Adds the rounded amounts, so the total equals the sum of the amounts printed on the lines.
double linesTotal(const Json& lines) {
  double total = 0;
  if (lines.is_array())
    for (const auto& line : lines) total += lineAmount(line);
  return total;
}

std::vector<RecordPtr> claimedEntries(const VaultState& state, const std::string& invoiceId) {
  std::vector<RecordPtr> out;
  for (const auto& e : recordsOfType(state, std::string(time::kEntryType)))
    if (textOf(*e, "invoice") == invoiceId) out.push_back(e);
  return out;
}

// One above the highest number of that year, whatever the invoice's status, so gaps stay open:
// after 1, 2 and 5 comes 6. A year without numbered invoices starts at 1.
std::int64_t nextNumber(const VaultState& state, std::int64_t year) {
  std::int64_t highest = 0;
  for (const auto& inv : recordsOfType(state, std::string(kInvoiceType)))
    if (intOf(*inv, "year") == year) highest = std::max(highest, intOf(*inv, "number"));
  return highest + 1;
}

// The word "draft" stands for a missing number, and entryBilling compares against it, so the two
// must change together.
std::string invoiceName(const Json& invoice) {
  const std::string number = scalarText(fieldOf(invoice, "number"));
  if (number.empty()) return "draft";
  return number + "/" + scalarText(fieldOf(invoice, "year"));
}

std::string invoiceRoute(const Json& invoice) {
  const std::string id = textOf(invoice, "id");
  // An id without a colon is used whole, because npos + 1 wraps around to 0.
  const std::string key = id.substr(id.find(':') + 1);
  return textOf(invoice, "status") == "draft" ? "#/invoices/draft/" + key : "#/invoices/" + key;
}

std::string roundingText(int minutes) {
  if (minutes <= 0) return {};
  return "Rounded up to " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") + " per entry";
}

// Shared by the draft operation, which throws on a refusal, and the preview, which leaves the
// entry out. The null test must come first as everything after it reads the entry, and a running
// timer is reported before missing time so that the message says what to do.
std::optional<Refusal> draftRefusal(const Json* entry, const std::string& project, const VaultState& state) {
  if (!entry || !time::isTimeEntry(*entry)) return Refusal{"not-found", "timeentry not found"};
  const std::string label = time::timeLabel(*entry, state);
  if (textOf(*entry, "project") != project) return Refusal{"invalid", label + " belongs to another project"};
  if (time::isRunning(*entry)) return Refusal{"invalid", "Stop the timer before invoicing " + label};
  if (!time::isBillable(*entry) || !(time::entryMinutes(*entry) > 0))
    return Refusal{"invalid", label + " has no billable time"};
  switch (time::billingState(*entry, state)) {
    case time::BillingState::Unbilled: return std::nullopt;
    case time::BillingState::Claimed: return Refusal{"invalid", label + " is already on a draft invoice"};
    case time::BillingState::Locked: return Refusal{"locked", time::invoiceLockMessage(*entry, state)};
  }
  return std::nullopt;
}

Json invoicePreview(const VaultState& state, const std::string& project, const std::string& from,
                    const std::string& to, const LineOptions& options) {
  std::vector<RecordPtr> picked;
  for (const auto& e : recordsOfType(state, std::string(time::kEntryType))) {
    const std::string date = textOf(*e, "date");
    // Both ends of the period are included.
    if (time::isArchived(*e) || date < from || date > to) continue;
    if (!draftRefusal(e.get(), project, state)) picked.push_back(e);
  }
  // buildLines sorts its own copy again; this sort is for the list of entries and ids returned
  // beside the lines.
  std::stable_sort(picked.begin(), picked.end(), entryBefore);
  LineOptions used = options;
  used.billed = billing::billedByEntry(state, picked);
  Json entries = Json::array(), ids = Json::array();
  double minutes = 0;
  for (const auto& e : picked) {
    // Makes the same choice as buildLines, so the entries listed add up to the hours on the lines.
    const double billed = used.billed ? used.billed->at(textOf(*e, "id")) : billedMinutes(*e, options.rounding);
    // The hours shown come from this unrounded sum and can differ slightly from the lines' own:
    // two lines of 50 minutes show 0.83 each, but 100 minutes show 1.67.
    minutes += billed;
    ids.push_back(textOf(*e, "id"));
    entries.push_back(Json::object({{"id", textOf(*e, "id")},
                                    {"date", textOf(*e, "date")},
                                    {"dateText", shortDate(textOf(*e, "date"))},
                                    {"desc", descOf(*e, state)},
                                    {"minutes", time::entryMinutes(*e)},
                                    {"billed", billed},
                                    {"hoursText", hoursText(hoursQty(billed))}}));
  }
  const Json lines = buildLines(picked, state, used);
  const double total = linesTotal(lines);
  Json shown = Json::array();
  for (const auto& line : lines) {
    // The display texts go on a copy, so the tax figures below are worked out from the plain
    // lines.
    Json l = line;
    if (const std::string tracked = billing::trackedText(line); !tracked.empty()) l["trackedText"] = tracked;
    l["amountText"] = moneyText(lineAmount(line));
    l["qtyText"] = hoursText(line["qty"].get<double>());
    l["priceText"] = moneyText(line["price"].get<double>());
    shown.push_back(std::move(l));
  }
  return Json::object({{"entries", entries},
                       {"ids", ids},
                       {"lines", shown},
                       {"total", total},
                       {"totalText", moneyText(total)},
                       {"hoursText", hoursText(hoursQty(minutes))},
                       {"roundingText", used.billed ? std::string() : roundingText(options.rounding)},
                       {"billedText", billing::ruleText(billing::ruleFor(state, project))},
                       {"figures", billing::invoiceTotals(lines, billing::taxTermsFor(state, project))}});
}

namespace {

constexpr const char* kSellerKeys[] = {"name", "owner", "address", "email", "phone", "iban", "bic", "taxNo", "regNo"};

// Sets every key even without details, so a reader of the seller finds the same members whether
// they come from the settings or from an issued invoice.
Json sellerFrom(const Json* details) {
  Json seller = Json::object();
  for (const char* key : kSellerKeys)
    seller[key] = details && details->is_object() ? textOf(*details, key) : std::string();
  return seller;
}

}  // namespace

Json sellerOf(const VaultState& state) {
  const Json* settings = state.record("settings:main");
  return sellerFrom(settings ? fieldOf(*settings, "business") : nullptr);
}

Json invoiceView(const VaultState& state, const std::string& id) {
  const Json* inv = state.record(id);
  // A record of another type is reported as not found too, so an id of, say, a project can't be
  // shown as an invoice.
  if (!inv || textOf(*inv, "type") != kInvoiceType) throw OpError("not-found", "invoice not found");
  const std::string status = textOf(*inv, "status");
  const std::string name = invoiceName(*inv);
  Json lines = Json::array();
  if (const Json* list = fieldOf(*inv, "lines"); list && list->is_array())
    for (const auto& line : *list) {
      Json l = line;
      // A line without a usable number shows as 0 instead of failing the whole view, in keeping
      // with lineAmount.
      const double qty = line.contains("qty") && line["qty"].is_number() ? line["qty"].get<double>() : 0;
      const double price = line.contains("price") && line["price"].is_number() ? line["price"].get<double>() : 0;
      l["amount"] = lineAmount(line);
      l["amountText"] = moneyText(lineAmount(line));
      l["qtyText"] = textOf(line, "unit") == "h" ? hoursText(qty) : numberText(qty) + " " + textOf(line, "unit");
      l["priceText"] = moneyText(price);
      // The figures as a draft's form shows them for editing: "2,5" and "85,00".
      const std::string hours = hoursText(qty);
      // Relies on hoursText ending in exactly these two characters; another ending would cut into
      // the figure. What remains is a form typedHours reads back.
      l["qtyInput"] = hours.substr(0, hours.size() - 2);  // without " h"
      l["priceInput"] = moneyText(price, {.noSymbol = true});
      if (const std::string tracked = billing::trackedText(line); !tracked.empty()) l["trackedText"] = tracked;
      lines.push_back(std::move(l));
    }
  const double total = linesTotal(fieldOf(*inv, "lines") ? (*inv)["lines"] : Json::array());
  Json entries = Json::array();
  for (const auto& e : claimedEntries(state, id)) entries.push_back(textOf(*e, "id"));
  const Json* project = state.record(textOf(*inv, "project"));
  // A draft follows the current business settings. Once issued, the invoice shows the seller it
  // kept, so a later change of address doesn't alter it, and the settings serve only when no copy
  // was kept.
  const Json* kept = status == "draft" ? nullptr : fieldOf(*inv, "seller");
  const Json seller = kept && kept->is_object() ? sellerFrom(kept) : sellerOf(state);
  // The project's title follows the same rule, with empty text when there is neither a kept title
  // nor a project record.
  const Json* keptTitle = status == "draft" ? nullptr : fieldOf(*inv, "projectTitle");
  const std::string projectName = keptTitle && keptTitle->is_string() ? keptTitle->get<std::string>()
                                  : project                          ? textOf(*project, "title")
                                                                     : std::string();
  const Json* rounding = fieldOf(*inv, "rounding");
  const std::string issue = textOf(*inv, "issueDate"), due = textOf(*inv, "dueDate");
  // The file name joins number and year with a hyphen, as in invoice-7-2026.pdf, because the slash
  // in the invoice's name would separate folders in a path.
  return Json::object({{"invoice", *inv},
                       {"name", name},
                       {"title", status == "draft" ? std::string("Draft invoice") : "Invoice " + name},
                       {"status", status},
                       {"editable", status == "draft"},
                       {"route", invoiceRoute(*inv)},
                       {"lines", lines},
                       {"total", total},
                       {"totalText", moneyText(total)},
                       {"roundingText", roundingText(rounding && rounding->is_number() ? rounding->get<int>() : 0)},
                       {"issueText", printedDate(issue)},
                       {"dueText", printedDate(due)},
                       {"seller", seller},
                       {"entries", entries},
                       {"projectName", projectName},
                       {"tax", billing::invoiceTerms(state, *inv)},
                       {"figures", billing::invoiceFigures(state, *inv)},
                       {"fileName", status == "draft" ? "invoice-draft-" + issue + ".pdf"
                                                      : "invoice-" + scalarText(fieldOf(*inv, "number")) + "-" +
                                                            scalarText(fieldOf(*inv, "year")) + ".pdf"}});
}

Json projectInvoices(const VaultState& state, const std::string& project) {
  std::vector<RecordPtr> list;
  for (const auto& inv : recordsOfType(state, std::string(kInvoiceType)))
    if (textOf(*inv, "project") == project) list.push_back(inv);
  // Newest issue date first; invoices of the same date keep the order they were listed in.
  std::stable_sort(list.begin(), list.end(), [](const RecordPtr& a, const RecordPtr& b) {
    return textOf(*a, "issueDate") > textOf(*b, "issueDate");
  });
  Json out = Json::array();
  for (const auto& inv : list) {
    const double total = linesTotal(fieldOf(*inv, "lines") ? (*inv)["lines"] : Json::array());
    const std::string status = textOf(*inv, "status");
    out.push_back(Json::object({{"id", textOf(*inv, "id")},
                                {"name", status == "draft" ? std::string("Draft invoice") : "Invoice " + invoiceName(*inv)},
                                {"status", status},
                                {"issueDate", textOf(*inv, "issueDate")},
                                {"total", total},
                                {"totalText", moneyText(total)},
                                {"route", invoiceRoute(*inv)}}));
  }
  return out;
}

// Null means the entry is free to be billed. An entry whose invoice record can't be found is
// labelled as on a draft and gets an empty link.
Json entryBilling(const Json& entry, const VaultState& state) {
  const time::BillingState s = time::billingState(entry, state);
  if (s == time::BillingState::Unbilled) return Json();
  const Json* inv = state.record(textOf(entry, "invoice"));
  const std::string name = inv ? invoiceName(*inv) : std::string("draft");
  Json billing = Json::object({{"state", std::string(time::billingStateName(s))},
                               {"label", name == "draft" ? std::string("On a draft invoice") : "On invoice " + name},
                               {"href", inv ? invoiceRoute(*inv) : std::string()}});
  // Only a locked entry carries a message, the same text draftRefusal gives when someone tries to
  // invoice it again.
  if (s == time::BillingState::Locked) billing["message"] = time::invoiceLockMessage(entry, state);
  return billing;
}

}  // namespace sarn::invoices

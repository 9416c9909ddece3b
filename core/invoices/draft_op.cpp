// invoice.draft: a draft invoice of a project's billable entries, each entry
// claimed by it. time.invoice runs it with {id, time: {project, ids, group?,
// round?}}.
#include <unordered_set>

#include "billing/invoice_billing.h"
#include "invoices/invoice_ops.h"
#include "invoices/invoice_rules.h"
#include "ops/args.h"
#include "ops/support.h"
#include "text/dates.h"
#include "time/entry_rules.h"

namespace sarn::invoices {

using time::fieldOf;
using time::textOf;

namespace {

// The payment terms in days: the client's own, else the settings', else a week.
std::int64_t paymentTerms(const VaultState& state, const Json* client) {
  // The first usable value wins, in the order listed, and a null client is skipped. Zero counts as
  // a term and makes the invoice due on its issue date, while a negative or non-numeric value
  // falls through to the next record. A fraction is cut: 14.9 gives 14 days.
  for (const Json* rec : {client, state.record("settings:main")}) {
    const Json* terms = rec ? fieldOf(*rec, "paymentTerms") : nullptr;
    if (terms && terms->is_number() && terms->get<double>() >= 0) return static_cast<std::int64_t>(terms->get<double>());
  }
  return 7;
}

// The client as it prints: its title and its preferred (else first) address.
Json printedPartyOf(const Json* client) {
  if (!client) return Json();
  std::string address;
  // The first address with a value is taken, then each preferred one replaces it, so with two
  // preferred addresses the later one prints.
  if (const Json* list = fieldOf(*client, "addresses"); list && list->is_array())
    for (const auto& a : *list)
      if (address.empty() || (a.is_object() && a.value("pref", false))) address = textOf(a, "value");
  return Json::object({{"name", textOf(*client, "title")}, {"address", address}});
}

}  // namespace

namespace exec {

std::optional<ops::Outcome> draft(ops::ExecContext& ctx, const Json& args) {
  const std::string id = time::withPrefix(ops::argText(args, "id"), kInvoiceType);
  const Json& request = ops::argValue(args, "time");
  const std::string projectId = ops::argText(request, "project");
  RecordPtr project = ctx.must(projectId, "project");
  const Json& ids = ops::argValue(request, "ids");
  if (!ids.is_array() || ids.empty()) throw OpError("invalid", "Pick the entries to invoice", "ids");
  LineOptions options = lineOptionsOf(request);

  std::vector<RecordPtr> entries;
  std::unordered_set<std::string> seen;
  for (const auto& v : ids) {
    const std::string entryId = time::withPrefix(v.is_string() ? v.get<std::string>() : "", time::kEntryType);
    // Compared after the prefix is settled, so an entry picked twice is billed once.
    if (!seen.insert(entryId).second) continue;
    RecordPtr entry = ctx.get(entryId);
    // A null entry is refused here as not found. Any refusal throws before the first write, so a
    // bad pick leaves no draft and no claimed entries behind.
    if (auto refusal = draftRefusal(entry.get(), projectId, *ctx.state))
      throw OpError(refusal->code, refusal->message, "ids");
    entries.push_back(entry);
  }

  // Under a billing rule the lines bill the rule's minutes, not the request's rounding.
  options.billed = billing::billedByEntry(*ctx.state, entries);
  // With zero here the invoice stores no rounding, and invoiceView then prints no "Rounded up"
  // text beside the rule's figures.
  if (options.billed) options.rounding = 0;

  const Json* settings = ctx.state->record("settings:main");
  RecordPtr client = ctx.get(textOf(*project, "client"));
  const std::string today = ctx.today();
  Json invoice = Json::object();
  invoice["id"] = id;
  invoice["type"] = kInvoiceType;
  invoice["slug"] = ops::util::keyOf(id);
  invoice["title"] = nullptr;
  invoice["number"] = nullptr;
  // nextNumber counts per year, so this has to agree with issueDate; invoiceFields keeps the two
  // together when the date is edited.
  invoice["year"] = std::stoi(today.substr(0, 4));
  invoice["status"] = "draft";
  invoice["issueDate"] = today;
  invoice["dueDate"] = addDays(today, paymentTerms(*ctx.state, client.get()));
  // The hours and prices are stored as they stand now. buildLines sorts its own copy, so the order
  // of the picked ids doesn't matter.
  invoice["lines"] = buildLines(entries, *ctx.state, options);
  invoice["category"] = "";
  invoice["billTo"] = client ? Json(textOf(*client, "id")) : Json();
  invoice["project"] = projectId;
  invoice["printedParty"] = printedPartyOf(client.get());
  invoice["payments"] = Json::array();
  invoice["reminded"] = nullptr;
  if (settings && !textOf(*settings, "vatNote").empty()) invoice["vatNote"] = textOf(*settings, "vatNote");
  invoice["grouping"] = std::string(groupingName(options.grouping));
  if (options.rounding > 0) invoice["rounding"] = options.rounding;
  ctx.create(invoice);

  // This field is the claim itself: the invoice keeps no list of its entries, and claimedEntries
  // finds them by it.
  for (const auto& e : entries) ctx.patch(textOf(*e, "id"), Json::object({{"invoice", id}}));
  ctx.log("created", id, "Drafted an invoice for " + textOf(*project, "title"));
  ops::Outcome outcome = ops::Outcome::toast("Drafted an invoice");
  return outcome.withNav(invoiceRoute(*ctx.get(id)));
}

}  // namespace exec
}  // namespace sarn::invoices

// An invoice's life after its draft: invoice.issue numbers it and locks its
// entries, invoice.void releases them and keeps the number taken, and
// invoice.remove drops a draft and releases its entries.
#include "billing/tax.h"
#include "invoices/invoice_ops.h"
#include "invoices/invoice_rules.h"
#include "ops/args.h"
#include "ops/support.h"
#include "text/dates.h"
#include "text/textutil.h"
#include "time/entry_rules.h"

namespace sarn::invoices {

using time::textOf;

namespace {

RecordPtr mustInvoice(ops::ExecContext& ctx, const Json& args) {
  return ctx.must(time::withPrefix(ops::argText(args, "id"), kInvoiceType), std::string(kInvoiceType));
}

std::string trimmedText(const Json* rec, std::string_view key) {
  return rec ? std::string(textutil::trim(textOf(*rec, key))) : std::string();
}

// Takes the claim off every entry the invoice holds.
void releaseEntries(ops::ExecContext& ctx, const std::string& id) {
  for (const auto& e : claimedEntries(*ctx.state, id))
    ctx.patch(textOf(*e, "id"), Json::object({{"invoice", ops::util::undefinedValue()}}));
}

}  // namespace

namespace exec {

std::optional<ops::Outcome> issue(ops::ExecContext& ctx, const Json& args) {
  RecordPtr inv = mustInvoice(ctx, args);
  const std::string id = textOf(*inv, "id");
  const std::string status = textOf(*inv, "status");
  if (status == "void") throw OpError("invalid", "A void invoice can't be issued");
  if (status != "draft") throw OpError("invalid", "Invoice " + invoiceName(*inv) + " is already issued");
  const std::string issueDate = textOf(*inv, "issueDate"), dueDate = textOf(*inv, "dueDate");
  if (!isValidDate(issueDate)) throw OpError("invalid", "Give the invoice an issue date", "issueDate");
  if (!isValidDate(dueDate) || dueDate < issueDate)
    throw OpError("invalid", "The due date can't be before the issue date", "dueDate");
  // An invoice goes out with both parties on it, and keeps them as they were
  // at issue: a later change of either never changes a sent invoice.
  const Json seller = sellerOf(*ctx.state);
  if (trimmedText(&seller, "name").empty() || trimmedText(&seller, "address").empty())
    throw OpError("invalid", "Add your name and address in Settings before issuing.", "seller");
  const Json* party = time::fieldOf(*inv, "printedParty");
  if (!party || !party->is_object() || trimmedText(party, "name").empty())
    throw OpError("invalid", "Add the client before issuing.", "printedParty");
  const Json* project = ctx.state->record(textOf(*inv, "project"));
  const std::int64_t year = std::stoll(issueDate.substr(0, 4));
  Json fields = Json::object({{"status", "issued"}, {"number", nextNumber(*ctx.state, year)}, {"year", year}});
  fields["seller"] = seller;
  if (project) fields["projectTitle"] = textOf(*project, "title");
  // The VAT terms and figures go out with the invoice and stay as issued.
  if (Json terms = billing::taxTermsFor(*ctx.state, textOf(*inv, "project")); !terms.is_null()) {
    fields["totals"] = billing::keptTotals(billing::invoiceTotals((*inv)["lines"], terms));
    fields["tax"] = std::move(terms);
  }
  const Json issued = ctx.patch(id, fields);
  const std::string name = invoiceName(issued);
  ctx.log("status", id, "Issued invoice " + name);
  // Issuing is not undone: the number may already be on a sent PDF, so it
  // must never be handed out again. Voiding is the way back.
  return ops::Outcome::toast("Issued invoice " + name, false).withNav(invoiceRoute(issued));
}

std::optional<ops::Outcome> voidInvoice(ops::ExecContext& ctx, const Json& args) {
  RecordPtr inv = mustInvoice(ctx, args);
  const std::string id = textOf(*inv, "id");
  const std::string status = textOf(*inv, "status");
  if (status == "draft") throw OpError("invalid", "A draft isn't issued yet: remove it instead");
  if (status == "void") throw OpError("invalid", "Invoice " + invoiceName(*inv) + " is already void");
  releaseEntries(ctx, id);
  ctx.patch(id, Json::object({{"status", "void"}}));
  ctx.log("status", id, "Voided invoice " + invoiceName(*inv));
  return ops::Outcome::toast("Voided invoice " + invoiceName(*inv));
}

std::optional<ops::Outcome> remove(ops::ExecContext& ctx, const Json& args) {
  RecordPtr inv = mustInvoice(ctx, args);
  const std::string id = textOf(*inv, "id");
  if (textOf(*inv, "status") != "draft")
    throw OpError("invalid", "Invoice " + invoiceName(*inv) + " is issued: void it instead");
  releaseEntries(ctx, id);
  ctx.remove(id);
  ctx.log("deleted", id, "Removed a draft invoice");
  return ops::Outcome::toast("Removed the draft invoice");
}

}  // namespace exec

}  // namespace sarn::invoices

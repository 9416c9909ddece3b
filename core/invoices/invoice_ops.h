#pragma once
// The invoice operations: invoice.draft (run by time.invoice), invoice.issue,
// invoice.void and invoice.remove, and the rules prop.set and delete apply to
// invoice records.
#include <optional>
#include <string>
#include <utility>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::invoices {

// Registers invoice.draft, invoice.issue, invoice.void and invoice.remove.
void registerInvoiceOps(ops::Registry& r);

// What prop.set writes for `key` on an invoice, and the label it logs: the
// bill-to party ({name, address} or null), the dates (an issue date moves
// the invoice's year) and the lines (hours and prices as numbers or as typed,
// "2,5" and "85,00"). Refuses every edit but the internal note once the
// invoice is no longer a draft (`locked`). Nothing for keys it leaves to the
// generic rules (the VAT note …).
std::optional<std::pair<Json, std::string>> invoiceFields(ops::ExecContext& ctx, const Json& invoice,
                                                          const std::string& key, const Json& value);

// Why an invoice can't be deleted by the generic delete, or nothing.
std::optional<std::string> invoiceDeleteBlock(const Json& invoice);

namespace exec {
std::optional<ops::Outcome> draft(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> issue(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> voidInvoice(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> remove(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::invoices

/*
 * Supplies invoices with billed minutes, line texts, VAT terms and totals. Drafts follow the rules
 * and settings of the moment, while other invoices read the terms kept on them. Kept totals take
 * precedence over computed ones and only have their display texts made anew.
 */
#include "billing/invoice_billing.h"

#include "billing/rounding.h"
#include "billing/tax.h"
#include "text/durations.h"
#include "text/money.h"
#include "time/entry_rules.h"

namespace sarn::billing {

using time::fieldOf;

std::optional<std::map<std::string, double>> billedByEntry(const VaultState& state,
                                                           const std::vector<RecordPtr>& entries) {
  // Returning nothing, rather than an empty map, lets the caller tell "no rule" from "no entries
  // billed".
  if (!anyRuleApplies(state, entries)) return std::nullopt;
  std::map<std::string, double> out;
  for (const auto& b : billedOf(state, entries, std::nullopt)) out[b.id] = b.billed;
  return out;
}

std::string trackedText(const Json& line) {
  const Json* tracked = fieldOf(line, "tracked");
  const Json* qty = fieldOf(line, "qty");
  // `qty` is in hours and `tracked` in minutes, hence the two formats; a line lacking either
  // number gets no text.
  if (!tracked || !tracked->is_number() || !qty || !qty->is_number()) return {};
  return hoursText(qty->get<double>()) + " billed · " + clockDuration(tracked->get<double>()) + " tracked";
}

Json invoiceTerms(const VaultState& state, const Json& invoice) {
  // Only the exact status "draft" reads the current settings.
  if (time::textOf(invoice, "status") == "draft") return taxTermsFor(state, time::textOf(invoice, "project"));
  const Json* kept = fieldOf(invoice, "tax");
  return kept ? *kept : Json();
}

Json invoiceFigures(const VaultState& state, const Json& invoice) {
  const Json* lines = fieldOf(invoice, "lines");
  const Json* kept = fieldOf(invoice, "totals");
  if (!kept || !kept->is_object()) return invoiceTotals(lines ? *lines : Json::array(), invoiceTerms(state, invoice));
  Json figures = *kept;
  Json rates = Json::array();
  // Each rate is copied, so adding texts leaves the stored invoice untouched. The kept totals must
  // hold numeric rate, base and tax here.
  for (auto r : (*kept)["rates"]) {
    r["rateText"] = rateText(r["rate"].get<double>());
    r["baseText"] = moneyText(r["base"].get<double>());
    r["taxText"] = moneyText(r["tax"].get<double>());
    rates.push_back(std::move(r));
  }
  figures["rates"] = rates;
  figures["subtotalText"] = moneyText(figures["subtotal"].get<double>());
  figures["taxText"] = moneyText(figures["tax"].get<double>());
  figures["totalText"] = moneyText(figures["total"].get<double>());
  return figures;
}

}  // namespace sarn::billing

#pragma once
// Tax on invoices: the VAT terms an invoice is drafted under (the settings'
// rate, a project's own rate or reverse charge, no VAT for a seller under the
// VAT threshold) and the figures an invoice adds up to: subtotal, the tax of
// each rate and the total.
#include <optional>
#include <string>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::billing {

// A VAT rate in percent: 0 to 100, at most two decimals (22, 9.5).
bool isVatRate(double rate);
// "22 %", "9,5 %".
std::string rateText(double rate);

// The VAT terms for a new invoice of `project`, as the invoice stores them:
// {rate, reverseCharge, exempt, sellerVatId, clientVatId, note}; null when
// neither the settings nor the project say anything about VAT, so such
// invoices stay as they were.
Json taxTermsFor(const VaultState& state, const std::string& project);

// The figures of an invoice's lines under its terms (null terms: no tax):
// {subtotal, rates: [{rate, base, tax, rateText, baseText, taxText}], tax,
//  total, note, subtotalText, taxText, totalText}.
// A line's own `rate` wins over the terms' rate; reverse charge and an exempt
// seller tax every line at 0. The tax is computed and rounded to the cent
// once per rate, over the sum of that rate's lines.
Json invoiceTotals(const Json& lines, const Json& terms);

// The figures an issued invoice keeps: the numbers of invoiceTotals without
// the texts.
Json keptTotals(const Json& totals);

}  // namespace sarn::billing

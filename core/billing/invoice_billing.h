#pragma once
// What the invoice module takes from billing: the billed minutes of the
// entries it drafts, the tracked time a line shows beside its billed hours,
// and the figures an invoice view prints (kept on issued invoices).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::billing {

// Billed minutes by entry identifier under the rules in force, or nothing
// when no rule applies to any of the entries' projects (drafts then bill the
// tracked time, as they always have).
std::optional<std::map<std::string, double>> billedByEntry(const VaultState& state,
                                                           const std::vector<RecordPtr>& entries);

// "2,25 h billed · 2:07 tracked" of a line that carries its tracked minutes,
// else empty.
std::string trackedText(const Json& line);

// The VAT terms of an invoice: a draft's are the settings' and its project's
// as they are now; an issued or void invoice keeps those it was issued with
// (null for one issued without VAT).
Json invoiceTerms(const VaultState& state, const Json& invoice);

// The figures of an invoice as its view shows them: those it was issued with
// when it keeps them, else computed from its lines under invoiceTerms.
Json invoiceFigures(const VaultState& state, const Json& invoice);

}  // namespace sarn::billing

#pragma once
// Invoices of billable time: how claimed entries become lines, what an invoice
// adds up to, which number it gets when issued, and the read models the
// invoice place and the report's preview show. Pure functions of the vault
// state.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::invoices {

inline constexpr std::string_view kInvoiceType = "invoice";

// How entries are gathered into lines.
enum class Grouping { Entry, Day, Description };

// The grouping named "entry", "day" or "desc"; nothing for any other name.
std::optional<Grouping> groupingNamed(std::string_view name);
std::string_view groupingName(Grouping g);

// Minutes each entry is rounded up to: 0 (none), 1, 6, 15 or 30.
bool isRounding(int minutes);

struct LineOptions {
  Grouping grouping = Grouping::Entry;
  int rounding = 0;
  // Billed minutes by entry under the billing rules in force; when set, they
  // replace `rounding` and each line keeps its tracked minutes (`tracked`).
  std::optional<std::map<std::string, double>> billed;
};

// Reads {group, round} from an arguments object: absent values give the
// defaults; a bad one fails with `invalid` and its field ("group", "round").
LineOptions lineOptionsOf(const Json& args);

// An entry's minutes as billed: entryMinutes, rounded up to a whole multiple
// of `rounding` when it is not 0.
double billedMinutes(const Json& entry, int rounding);

// Hours with two decimals, half up: 1.333… → 1.33.
double hoursQty(double minutes);

// The invoice lines {desc, sub, qty, unit "h", price} of completed billable
// entries, ordered by date, start and identifier. Entries with different
// rates never share a line.
Json buildLines(std::vector<RecordPtr> entries, const VaultState& state, const LineOptions& options);

// qty × price of one line, in whole cents.
double lineAmount(const Json& line);
// The sum of the line amounts.
double linesTotal(const Json& lines);

// Entries whose `invoice` names the invoice, in vault order.
std::vector<RecordPtr> claimedEntries(const VaultState& state, const std::string& invoiceId);

// The next free number of a year: one more than the highest number any
// invoice of that year holds (void ones included), so no number comes back.
std::int64_t nextNumber(const VaultState& state, std::int64_t year);

// "3/2026", or "draft" for an invoice without a number.
std::string invoiceName(const Json& invoice);

// Why an entry can't go on a new invoice of `project`, or nothing. `field` of
// the refusals is "ids".
struct Refusal {
  std::string code;
  std::string message;
};
std::optional<Refusal> draftRefusal(const Json* entry, const std::string& project, const VaultState& state);

// What drafting would bring in: the unbilled billable completed entries of
// `project` dated `from`..`to`, their lines under `options`, and the total.
// {entries: [{id, date, desc, minutes, billed, amount}], lines, total, totalText, ids,
//  hours, roundingText}
Json invoicePreview(const VaultState& state, const std::string& project, const std::string& from,
                    const std::string& to, const LineOptions& options);

// The seller's details as invoices print them: {name, owner, address, email,
// phone, iban, bic, taxNo, regNo} from the settings, each a text.
Json sellerOf(const VaultState& state);

// The invoice as it prints, with everything the view shows computed. A draft
// shows the seller and the project as they are now; an issued or void
// invoice shows them as they were at issue (invoices issued before the
// details were kept with them show the settings').
// {invoice, name, title, editable,
//  lines: [{…, amount, qtyText, priceText, amountText, qtyInput, priceInput}],
//  total, totalText, roundingText, issueText, dueText, seller {name, address, …},
//  entries: [ids], projectName}. Not-found for a missing invoice.
Json invoiceView(const VaultState& state, const std::string& id);

// The invoices of a project, newest first: [{id, key, name, status, total, totalText, issueDate}].
Json projectInvoices(const VaultState& state, const std::string& project);

// The billing state of an entry for its row: null when unbilled, else
// {state, label "On invoice 3/2026" / "On a draft invoice", href, message?}, the
// message being the lock's refusal when the entry is locked.
Json entryBilling(const Json& entry, const VaultState& state);

// The route of an invoice: #/invoices/draft/{key} for a draft, #/invoices/{key} otherwise.
std::string invoiceRoute(const Json& invoice);

// "Rounded up to 15 minutes per entry", or empty without rounding.
std::string roundingText(int minutes);

}  // namespace sarn::invoices

/*
 * Settles the VAT terms of a new invoice and adds up an invoice's lines under such terms.
 * taxTermsFor reads the settings, the project and its client and returns one plain object;
 * invoiceTotals takes that object back, groups the lines by rate and taxes each group; keptTotals
 * then reduces its result to what is stored. The functions share no state, and the terms carry
 * everything the totals need, so later changes to the settings do not alter totals computed from
 * terms already stored.
 */
#include "billing/tax.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/money.h"
#include "text/textutil.h"
#include "time/entry_rules.h"

namespace sarn::billing {

using time::fieldOf;
using time::textOf;

namespace {

constexpr const char* kReverseChargeNote = "Reverse charge: the customer accounts for the VAT.";

// A null record, a missing key and a value that is not a number all give the fallback, which lets
// taxTermsFor nest one lookup inside another.
double numberAt(const Json* rec, std::string_view key, double fallback) {
  const Json* v = rec ? fieldOf(*rec, key) : nullptr;
  return v && v->is_number() ? v->get<double>() : fallback;
}

// Only a JSON true counts; 1 or the text "true" reads as false.
bool flagAt(const Json* rec, std::string_view key) {
  const Json* v = rec ? fieldOf(*rec, key) : nullptr;
  return v && v->is_boolean() && v->get<bool>();
}

// Line amount as the invoice module computes it: qty × price, to the cent.
double amountOf(const Json& line) {
  // A line without a numeric qty and price adds 0 instead of failing the whole invoice.
  const Json* qty = fieldOf(line, "qty");
  const Json* price = fieldOf(line, "price");
  if (!qty || !price || !qty->is_number() || !price->is_number()) return 0;
  return time::roundHalfUp(qty->get<double>() * price->get<double>());
}

}  // namespace

// The tolerance absorbs binary fractions, since a two-decimal rate times 100 may miss a whole
// number by a hair. 9.5 gives 950 and passes; 9.555 gives about 955.5, half a unit off, and fails.
bool isVatRate(double rate) {
  if (!std::isfinite(rate) || rate < 0 || rate > 100) return false;
  return std::abs(rate * 100 - std::round(rate * 100)) < 1e-6;
}

std::string rateText(double rate) {
  std::string digits = numberText(std::round(rate * 100) / 100);
  for (auto& c : digits)
    if (c == '.') c = ',';
  return digits + " %";
}

Json taxTermsFor(const VaultState& state, const std::string& project) {
  const Json* settings = state.record("settings:main");
  const Json* vat = settings ? fieldOf(*settings, "vat") : nullptr;
  const Json* p = project.empty() ? nullptr : state.record(project);
  const Json* own = p ? fieldOf(*p, "vat") : nullptr;
  // A project with its own VAT gets terms even when the settings have none.
  if (!vat && !own) return Json();
  const Json* client = p ? state.record(textOf(*p, "client")) : nullptr;
  const bool exempt = flagAt(vat, "exempt");
  // Exemption wins over reverse charge: when both are set, reverseCharge is stored as false and
  // the note is the exemption's.
  const bool reverse = !exempt && flagAt(own, "reverseCharge");
  // The project's rate comes first, then the settings' rate, then 0. With 22 in the settings and
  // 9.5 on the project this gives 9.5; either flag below still turns it into 0.
  double rate = numberAt(own, "rate", numberAt(vat, "rate", 0));
  std::string note;
  if (exempt) {
    rate = 0;
    note = settings ? std::string(textutil::trim(textOf(*settings, "vatNote"))) : std::string();
    // The seller's own wording is used if it has more than blanks; otherwise a sentence is built
    // from the threshold in the settings.
    if (note.empty()) {
      const Json* ddv = settings ? fieldOf(*settings, "ddv") : nullptr;
      note = "No VAT charged: the seller is under the VAT threshold of " +
             moneyText(numberAt(ddv, "threshold", 0), {.whole = true}) + ".";
    }
  } else if (reverse) {
    rate = 0;
    note = kReverseChargeNote;
  }
  return Json::object({{"rate", rate},
                       {"reverseCharge", reverse},
                       {"exempt", exempt},
                       {"sellerVatId", vat ? textOf(*vat, "id") : std::string()},
                       {"clientVatId", client ? textOf(*client, "taxId") : std::string()},
                       {"note", note}});
}

Json invoiceTotals(const Json& lines, const Json& terms) {
  const bool taxed = terms.is_object();
  const bool zero = taxed && (flagAt(&terms, "reverseCharge") || flagAt(&terms, "exempt"));
  const double defaultRate = taxed ? numberAt(&terms, "rate", 0) : 0;
  struct Bucket {
    double rate;
    double base = 0;
  };
  // One bucket per distinct rate, in the order the rates first appear on the lines, which is also
  // the order of the rates in the result.
  std::vector<Bucket> buckets;
  double subtotal = 0;
  if (lines.is_array())
    for (const auto& line : lines) {
      const double amount = amountOf(line);
      subtotal += amount;
      // Without terms a line still counts in the subtotal but gets no bucket, so rates stays empty
      // and the tax is 0.
      if (!taxed) continue;
      const double rate = zero ? 0 : numberAt(&line, "rate", defaultRate);
      auto it = std::find_if(buckets.begin(), buckets.end(), [&](const Bucket& b) { return b.rate == rate; });
      if (it == buckets.end()) it = buckets.insert(buckets.end(), Bucket{rate});
      it->base += amount;
    }
  Json rates = Json::array();
  double tax = 0;
  for (const auto& b : buckets) {
    // Rounding the sum and not each line matters: two lines of 10.03 at 22 % give 20.06 and a tax
    // of 4.41, while rounding each line's 2.2066 would give 4.42.
    const double t = time::roundHalfUp(b.base * b.rate / 100);
    tax += t;
    rates.push_back(Json::object({{"rate", b.rate},
                                  {"base", b.base},
                                  {"tax", t},
                                  {"rateText", rateText(b.rate)},
                                  {"baseText", moneyText(b.base)},
                                  {"taxText", moneyText(t)}}));
  }
  return Json::object({{"subtotal", subtotal},
                       {"rates", rates},
                       {"tax", tax},
                       {"total", subtotal + tax},
                       {"note", taxed ? textOf(terms, "note") : std::string()},
                       {"subtotalText", moneyText(subtotal)},
                       {"taxText", moneyText(tax)},
                       {"totalText", moneyText(subtotal + tax)}});
}

// Expects the object invoiceTotals returns, as it reads those keys without checking for them.
Json keptTotals(const Json& totals) {
  Json rates = Json::array();
  for (const auto& r : totals["rates"])
    rates.push_back(Json::object({{"rate", r["rate"]}, {"base", r["base"]}, {"tax", r["tax"]}}));
  return Json::object({{"subtotal", totals["subtotal"]},
                       {"rates", rates},
                       {"tax", totals["tax"]},
                       {"total", totals["total"]},
                       {"note", totals["note"]}});
}

}  // namespace sarn::billing

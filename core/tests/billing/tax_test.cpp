// Tax on invoices: the figures of mixed rates, reverse charge, an exempt
// seller, and an issued invoice that keeps the figures it went out with.
#include <gtest/gtest.h>

#include "billing/tax.h"
#include "invoices/invoice_rules.h"
#include "billing_fixtures.h"

namespace sarn::billing {
namespace {

using namespace sarn::billingtest;

// Tax terms come from what billing.vat.set stored for the seller, the client and the project. A
// draft's figures follow those settings each time it is viewed, while issuing writes the terms and
// the totals into the invoice, so later settings no longer reach it. The first test skips the
// vault and calls invoiceTotals with lines and terms from the two helpers. This one leaves the
// rate out when none is given, and the line is then taxed at the rate of the terms. Prices are
// cents per unit and rates are percentages.
Json line(double qty, std::int64_t price, Json rate = nullptr) {
  Json l = Json::object({{"desc", "Work"}, {"sub", ""}, {"qty", qty}, {"unit", "h"}, {"price", price}});
  if (!rate.is_null()) l["rate"] = std::move(rate);
  return l;
}

// Only the rate and the reverse charge vary between callers; the VAT ids and the note are left
// empty because the sums don't need them.
Json terms(double rate, bool reverse = false) {
  return Json::object({{"rate", rate}, {"reverseCharge", reverse}, {"exempt", false}, {"sellerVatId", ""},
                       {"clientVatId", ""}, {"note", ""}});
}

// The 9,5 % lines' tax is taken once over their sum (190,95 → 191), not
// line by line (95,475 → 95 twice).
TEST(Tax, EachRateIsTaxedAndRoundedOnItsOwn) {
  // 1.5 × 3333 is 4999.5 and becomes 5000 before any tax. With the two lines of 1005 the subtotal
  // is 7010.
  const Json lines = Json::array({line(1.5, 3333), line(1, 1005, 9.5), line(1, 1005, 9.5)});
  const Json t = invoiceTotals(lines, terms(22));
  EXPECT_EQ(t["subtotal"], 7010);
  // The two 9,5 % lines share one group, so three lines give two rates, the terms' own rate first
  // here.
  ASSERT_EQ(t["rates"].size(), 2u);
  EXPECT_EQ(t["rates"][0], Json::object({{"rate", 22}, {"base", 5000}, {"tax", 1100}, {"rateText", "22 %"},
                                         {"baseText", "50,00 €"}, {"taxText", "11,00 €"}}));
  EXPECT_EQ(t["rates"][1]["rateText"], "9,5 %");
  EXPECT_EQ(t["rates"][1]["base"], 2010);
  EXPECT_EQ(t["rates"][1]["tax"], 191);
  // 1100 + 191. Tax rounded line by line would give 1290 instead.
  EXPECT_EQ(t["tax"], 1291);
  EXPECT_EQ(t["total"], 8301);
  EXPECT_EQ(t["totalText"], "83,01 €");
  // Without terms there is no tax at all.
  const Json none = invoiceTotals(lines, Json());
  // The lines' own 9,5 % is ignored as well: without terms no rate is listed and the total equals
  // the subtotal.
  EXPECT_EQ(none["rates"], Json::array());
  EXPECT_EQ(none["total"], 7010);
}

TEST(Tax, ReverseChargeTaxesNothingAndSaysWhy) {
  Seller v({client(), acme(), billable(duration("e1", "2027-01-04", 120, "Design", "project:acme"))});
  // The three calls store different parts: the seller's rate and id, the client's id, and the
  // project's reverse charge. The terms on the invoice are put together from them.
  v.run("billing.vat.set", args({{"rate", 22}, {"id", "SI12345678"}}));
  v.run("billing.vat.set", args({{"client", "org:acme"}, {"id", "SI87654321"}}));
  v.run("billing.vat.set", args({{"project", "project:acme"}, {"reverseCharge", true}}));
  v.run("time.invoice", args({{"project", "project:acme"}, {"ids", Json::array({"e1"})}, {"invoice", "n"}}));
  v.run("invoice.issue", args({{"id", "n"}}));
  // The stored rate is 0 although the seller's setting is 22, because the project's reverse charge
  // overrides it.
  EXPECT_EQ((*v.rec("invoice:n"))["tax"],
            Json::object({{"rate", 0}, {"reverseCharge", true}, {"exempt", false}, {"sellerVatId", "SI12345678"},
                          {"clientVatId", "SI87654321"},
                          {"note", "Reverse charge: the customer accounts for the VAT."}}));
  const Json f = invoices::invoiceView(v.state(), "invoice:n")["figures"];
  EXPECT_EQ(f["subtotal"], 12000);
  EXPECT_EQ(f["tax"], 0);
  EXPECT_EQ(f["total"], 12000);
  // The untaxed sum still gets a row of its own, at 0 %, and is not left out of the rates.
  EXPECT_EQ(f["rates"][0]["rateText"], "0 %");
  EXPECT_EQ(f["note"], "Reverse charge: the customer accounts for the VAT.");
}

TEST(Tax, ASellerUnderTheThresholdChargesNone) {
  Seller v({client(), acme(), billable(duration("e1", "2027-01-04", 60, "Design", "project:acme"))});
  v.run("billing.vat.set", args({{"exempt", true}}));
  const Json t = taxTermsFor(v.state(), "project:acme");
  EXPECT_EQ(t["rate"], 0);
  EXPECT_EQ(t["note"], "No VAT charged: the seller is under the VAT threshold of 60.000 €.");
  // A text in this setting replaces the built-in note word for word.
  v.run("settings.set", args({{"path", "vatNote"}, {"value", "DDV ni obračunan na podlagi 1. odstavka 94. člena ZDDV-1."}}));
  EXPECT_EQ(taxTermsFor(v.state(), "project:acme")["note"], "DDV ni obračunan na podlagi 1. odstavka 94. člena ZDDV-1.");
}

TEST(Tax, AnIssuedInvoiceKeepsItsFigures) {
  // 90 minutes at 60 € an hour is 9000 cents, so 22 % is 1980 and 9.5 % is 855.
  Seller v({client(), acme(), billable(duration("e1", "2027-01-04", 90, "Design", "project:acme"))});
  v.run("billing.vat.set", args({{"rate", 22}}));
  v.run("time.invoice", args({{"project", "project:acme"}, {"ids", Json::array({"e1"})}, {"invoice", "n"}}));
  // A draft follows the settings until it is issued.
  EXPECT_EQ(invoices::invoiceView(v.state(), "invoice:n")["figures"]["tax"], 1980);
  v.run("billing.vat.set", args({{"rate", 9.5}}));
  EXPECT_EQ(invoices::invoiceView(v.state(), "invoice:n")["figures"]["tax"], 855);
  // The rate is put back before issuing, so the invoice must go out with 22 % and not with a
  // figure left from an earlier view.
  v.run("billing.vat.set", args({{"rate", 22}}));
  v.run("invoice.issue", args({{"id", "n"}}));
  const Json issued = invoices::invoiceView(v.state(), "invoice:n")["figures"];
  EXPECT_EQ(issued["tax"], 1980);
  EXPECT_EQ(issued["totalText"], "109,80 €");
  v.run("billing.vat.set", args({{"rate", 9.5}}));
  v.run("billing.vat.set", args({{"project", "project:acme"}, {"rate", 5}}));
  EXPECT_EQ(invoices::invoiceView(v.state(), "invoice:n")["figures"], issued);
  // The new project rate does take effect for new terms, which shows that the issued invoice held
  // its figures against a real change.
  EXPECT_EQ(taxTermsFor(v.state(), "project:acme")["rate"], 5);
}

// Two rates on one draft through its edited lines: the figures go out with the
// invoice, and a line's bad rate refuses the edit.
TEST(Tax, ALineOfItsOwnRateOnAnIssuedInvoice) {
  // The line drafted here is replaced through prop.set below, since drafting from time gives it no
  // rate of its own.
  Seller v({client(), acme(), billable(duration("e1", "2027-01-04", 90, "Design", "project:acme"))});
  v.run("billing.vat.set", args({{"rate", 22}}));
  v.run("time.invoice", args({{"project", "project:acme"}, {"ids", Json::array({"e1"})}, {"invoice", "n"}}));
  const Json books = Json::array({line(1.5, 3333), line(1, 1005, 9.5), line(1, 1005, 9.5)});
  const Json bad = Json::array({line(1, 1005, 120)});
  // The edit is checked line by line, and the message counts lines from 1.
  const OpError e = failure(v, "prop.set", args({{"id", "invoice:n"}, {"key", "lines"}, {"value", bad}}));
  EXPECT_EQ(e.message, "Line 1: give a VAT rate from 0 to 100 %");
  v.run("prop.set", args({{"id", "invoice:n"}, {"key", "lines"}, {"value", books}}));
  EXPECT_EQ((*v.rec("invoice:n"))["lines"][1]["rate"], 9.5);
  v.run("invoice.issue", args({{"id", "n"}}));
  const Json& kept = (*v.rec("invoice:n"))["totals"];
  // The stored totals hold numbers alone. Texts such as rateText, which invoiceTotals also
  // returns, are not kept in the record.
  EXPECT_EQ(kept["rates"], Json::array({Json::object({{"rate", 22}, {"base", 5000}, {"tax", 1100}}),
                                        Json::object({{"rate", 9.5}, {"base", 2010}, {"tax", 191}})}));
  EXPECT_EQ(kept["total"], 8301);
}

TEST(Tax, BadRatesAreRefusedAndChangeNothing) {
  Vault v({acme()});
  const Json before = *v.rec("settings:main");
  // 9.555 is inside the range but has a decimal too many, and the text 22 is refused rather than
  // read as a number.
  for (const Json& rate : {Json(101), Json(-1), Json(9.555), Json("22")}) {
    const OpError e = failure(v, "billing.vat.set", args({{"rate", rate}}));
    EXPECT_EQ(e.message, "Give a VAT rate from 0 to 100 %") << rate;
    EXPECT_EQ(e.field, "rate");
  }
  // One comparison after the loop is enough, as a change left by any of the four calls would still
  // be there.
  EXPECT_EQ(*v.rec("settings:main"), before);
}

}  // namespace
}  // namespace sarn::billing

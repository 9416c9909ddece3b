// Invoices of billable time, committed through an open vault so the vault's
// own checks run on every state the ops write.
#include <gtest/gtest.h>

#include "invoices/invoice_rules.h"
#include "records/op_error.h"
#include "time/entry_rules.h"
#include "vault/document.h"
#include "../time/time_fixtures.h"

namespace sarn::invoices {
namespace {

using namespace sarn::timetest;
using time::billingState;
using time::BillingState;

// Takes its entry by value and returns the changed copy, so it can wrap the fixture builders
// inline. An entry built without it, like "free" below, is refused by time.invoice as having no
// billable time.
Json billable(Json entry) {
  entry["billable"] = true;
  return entry;
}

// Acme bills 60 € an hour; one November session has its own rate of 90 €.
Json acmeRated(Json entry) {
  // Rates are in cents. This one differs from the project's 6000, so the entry gets a line of its
  // own even where its day and description match another entry's.
  entry["rate"] = 9000;
  return entry;
}

// The source of the client details a draft copies: with 30 days to pay, a draft of 2026-11-30
// falls due on 2026-12-30, and the title and address value become the printed name and address.
Json client() {
  return stamped(Json::object({{"id", "org:acme"}, {"type", "org"}, {"slug", "acme"}, {"title", "Acme d.o.o."},
                               {"folder", "folder:wiki-orgs"}, {"handle", "acme"}, {"paymentTerms", 30},
                               {"addresses", Json::array({{{"value", "Main street 1, Ljubljana"}}})}}));
}

Json acme() {
  Json p = project("acme", 6000, "Acme website");
  // This link is how a draft for the project finds whom to bill, and whose payment terms to use.
  p["client"] = "org:acme";
  return p;
}

// A vault whose settings hold the seller's name and address, as issuing needs.
class Billed : public Vault {
 public:
  // The records go in when the base vault opens; the two settings then go through the ops, so they
  // pass the same checks as any other write. Tests that need the seller's details missing build a
  // plain Vault instead.
  Billed(std::initializer_list<Json> records) : Vault(records) {
    run("settings.set", args({{"path", "business.name"}, {"value", "Ana Novak s.p."}}));
    run("settings.set", args({{"path", "business.address"}, {"value", "Trg 2\n1000 Ljubljana"}}));
  }
};

// Four billable Acme entries over two days, and the refused kinds.
Billed november() {
  // The entries last 70, 20, 50 and 30 minutes, lengths that don't all come out even in hours, so
  // the rounding tests can tell the results apart. The other three are each refused for a
  // different reason: another project, no billable flag, and a timer with no end.
  return Billed({client(), acme(), project("other", 5000),
                billable(timed("e1", "2026-11-02T09:00:00+01:00", "2026-11-02T10:10:00+01:00", "Design", "project:acme")),
                billable(timed("e2", "2026-11-02T13:00:00+01:00", "2026-11-02T13:20:00+01:00", "Review", "project:acme")),
                billable(duration("e3", "2026-11-03", 50, "Design", "project:acme")),
                acmeRated(billable(duration("e4", "2026-11-03", 30, "Design", "project:acme"))),
                billable(duration("elsewhere", "2026-11-03", 60, "Other work", "project:other")),
                duration("free", "2026-11-03", 60, "Unbilled chat", "project:acme"),
                billable(timed("running", "2026-11-04T09:00:00+01:00", nullptr, "Still going", "project:acme"))});
}

// These are the bare keys that the ops take here. The records themselves are looked up under the
// longer form, such as "timeentry:e1".
const Json kFour = Json::array({"e1", "e2", "e3", "e4"});

// The key names the new invoice, so "n" is stored as "invoice:n" and a test can look it up without
// reading the result. Values in extra are copied last and win over the defaults of the same name.
Json invoiceTime(const std::string& key, const Json& ids, Json extra = Json::object()) {
  Json a = args({{"project", "project:acme"}, {"ids", ids}, {"invoice", key}});
  for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
  return a;
}

// Builds a line in the exact stored form: qty in hours, price in cents per hour. The whole array
// is compared with ==, so a missing or additional field fails the test as well as a wrong figure.
Json lineOf(const char* desc, const char* sub, double qty, std::int64_t price) {
  return Json::object({{"desc", desc}, {"sub", sub}, {"qty", qty}, {"unit", "h"}, {"price", price}});
}

TEST(InvoiceDraft, ClaimsTheEntriesWithTheClientsTermsAndParty) {
  Billed v = november();
  // The time passed here sets the draft's issue date, and the due date is counted from it. Without
  // a fixed time the two date checks below would have nothing firm to compare with.
  const Json r = v.run("time.invoice", invoiceTime("n1", kFour), "laptop", "2026-11-30T10:00:00");
  EXPECT_EQ(r["toast"]["text"], "Drafted an invoice for 4 entries");
  EXPECT_EQ(r["nav"], "#/invoices/draft/n1");
  EXPECT_TRUE(r["undoable"]);
  const Json& inv = *v.rec("invoice:n1");
  EXPECT_EQ(inv["status"], "draft");
  // A draft has a year but no number yet. The number is given out at issue, which is why a draft
  // can be removed without leaving a gap.
  EXPECT_EQ(inv["number"], nullptr);
  EXPECT_EQ(inv["year"], 2026);
  EXPECT_EQ(inv["project"], "project:acme");
  EXPECT_EQ(inv["issueDate"], "2026-11-30");
  EXPECT_EQ(inv["dueDate"], "2026-12-30");  // the client's 30 days
  EXPECT_EQ(inv["billTo"], "org:acme");
  EXPECT_EQ(inv["printedParty"], Json::object({{"name", "Acme d.o.o."}, {"address", "Main street 1, Ljubljana"}}));
  for (const char* id : {"timeentry:e1", "timeentry:e2", "timeentry:e3", "timeentry:e4"}) {
    EXPECT_EQ((*v.rec(id))["invoice"], "invoice:n1") << id;
    // The billing state is worked out from the entry together with the vault, since the link alone
    // can't tell a draft (Claimed) from an issued invoice (Locked).
    EXPECT_EQ(billingState(*v.rec(id), v.state()), BillingState::Claimed) << id;
  }
  EXPECT_FALSE(v.rec("timeentry:free")->contains("invoice"));
}

// Puts e3 on a draft and e4 on an issued invoice first, so that the table can meet both kinds of
// taken entry. The issued one is the first of its year, hence "1/2026" in the message.
TEST(InvoiceDraft, RefusesEntriesThatCantBeBilledHere) {
  Billed v = november();
  v.run("time.invoice", invoiceTime("held", Json::array({"e3"})));
  v.run("time.invoice", invoiceTime("sent", Json::array({"e4"})));
  v.run("invoice.issue", args({{"id", "sent"}}));
  struct Case {
    const char* entry;
    const char* code;
    const char* message;
  } cases[] = {
      {"elsewhere", "invalid", "Other work belongs to another project"},
      {"running", "invalid", "Stop the timer before invoicing Still going"},
      {"free", "invalid", "Unbilled chat has no billable time"},
      {"e3", "invalid", "Design is already on a draft invoice"},
      {"e4", "locked", "On invoice 1/2026: void the invoice to change it"},
      {"gone", "not-found", "timeentry not found"},
  };
  for (const auto& c : cases) {
    // The good entry e1 comes first in each request, followed by the bad one. That neither the
    // invoice nor a link on e1 exists afterwards shows that a refusal drops the whole op, not just
    // the entry at fault.
    const OpError e = failure(v, "time.invoice", invoiceTime("x", Json::array({"e1", c.entry})));
    EXPECT_EQ(e.code, c.code) << c.entry;
    EXPECT_EQ(e.message, c.message) << c.entry;
    EXPECT_EQ(e.field, "ids") << c.entry;
    EXPECT_EQ(v.rec("invoice:x"), nullptr) << c.entry;
    EXPECT_FALSE(v.rec("timeentry:e1")->contains("invoice")) << c.entry;
  }
  EXPECT_EQ(failure(v, "time.invoice", invoiceTime("x", Json::array())).message, "Pick the entries to invoice");
  // Ten minutes isn't an accepted step, though 1, 6, 15 and 30 are, as the next test shows. The
  // groupings used there are entry, day and desc.
  EXPECT_EQ(failure(v, "time.invoice", invoiceTime("x", kFour, args({{"round", 10}}))).field, "round");
  EXPECT_EQ(failure(v, "time.invoice", invoiceTime("x", kFour, args({{"group", "week"}}))).field, "group");
}

// Each entry is rounded up first, then entries of the same group and rate are added, then the
// hours are cut to two decimals and priced. By day with 30 minutes, e1 goes from 70 to 90 and e2
// from 20 to 30, which makes 2 hours; rounding the day's sum of 90 would give 1.5. Unrounded, e3's
// 50 minutes become 0.83 hours, so its line costs 4980 cents and not 5000.
TEST(InvoiceLines, GroupingsAndRoundings) {
  struct Case {
    const char* group;
    int round;
    Json lines;
    // In cents, written as a sum with one term for each line, so a wrong total can be traced to
    // its line. It adds up the priced lines, not the raw minutes.
    double total;
  } cases[] = {
      {"entry", 0,
       Json::array({lineOf("Design", "2. 11. 2026", 1.17, 6000), lineOf("Review", "2. 11. 2026", 0.33, 6000),
                    lineOf("Design", "3. 11. 2026", 0.83, 6000), lineOf("Design", "3. 11. 2026", 0.5, 9000)}),
       7020 + 1980 + 4980 + 4500},
      {"day", 0,
       Json::array({lineOf("2. 11. 2026", "Design; Review", 1.5, 6000), lineOf("3. 11. 2026", "Design", 0.83, 6000),
                    lineOf("3. 11. 2026", "Design", 0.5, 9000)}),
       9000 + 4980 + 4500},
      {"desc", 0,
       Json::array({lineOf("Design", "2.\u20133. 11. 2026", 2, 6000), lineOf("Review", "2. 11. 2026", 0.33, 6000),
                    lineOf("Design", "3. 11. 2026", 0.5, 9000)}),
       12000 + 1980 + 4500},
      {"day", 1,
       Json::array({lineOf("2. 11. 2026", "Design; Review", 1.5, 6000), lineOf("3. 11. 2026", "Design", 0.83, 6000),
                    lineOf("3. 11. 2026", "Design", 0.5, 9000)}),
       9000 + 4980 + 4500},
      {"entry", 6,
       Json::array({lineOf("Design", "2. 11. 2026", 1.2, 6000), lineOf("Review", "2. 11. 2026", 0.4, 6000),
                    lineOf("Design", "3. 11. 2026", 0.9, 6000), lineOf("Design", "3. 11. 2026", 0.5, 9000)}),
       7200 + 2400 + 5400 + 4500},
      {"entry", 15,
       Json::array({lineOf("Design", "2. 11. 2026", 1.25, 6000), lineOf("Review", "2. 11. 2026", 0.5, 6000),
                    lineOf("Design", "3. 11. 2026", 1, 6000), lineOf("Design", "3. 11. 2026", 0.5, 9000)}),
       7500 + 3000 + 6000 + 4500},
      {"day", 30,
       Json::array({lineOf("2. 11. 2026", "Design; Review", 2, 6000), lineOf("3. 11. 2026", "Design", 1, 6000),
                    lineOf("3. 11. 2026", "Design", 0.5, 9000)}),
       12000 + 6000 + 4500},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh vault, because the four entries are claimed by the first draft and
    // can't go on a second one.
    Billed v = november();
    Json extra = args({{"group", c.group}});
    // For 0 the option is left out altogether, so those cases also cover the default of no
    // rounding.
    if (c.round) extra["round"] = c.round;
    v.run("time.invoice", invoiceTime("n", kFour, extra));
    const Json& inv = *v.rec("invoice:n");
    const std::string name = std::string(c.group) + " " + std::to_string(c.round);
    EXPECT_EQ(inv["lines"], c.lines) << name;
    EXPECT_EQ(linesTotal(inv["lines"]), c.total) << name;
    const Json view = invoiceView(v.state(), "invoice:n");
    // The view describes the rounding in words, with "minute" in the singular for 1 and an empty
    // text when nothing was rounded.
    EXPECT_EQ(view["roundingText"], c.round ? "Rounded up to " + std::to_string(c.round) +
                                                  (c.round == 1 ? " minute" : " minutes") + " per entry"
                                            : "")
        << name;
    // The preview from the report shows the same lines before anything is written.
    const Json preview = invoicePreview(v.state(), "project:acme", "2026-11-01", "2026-11-30",
                                        lineOptionsOf(extra));
    EXPECT_EQ(preview["ids"], Json::array()) << name;  // all four are claimed now
  }
  // Nothing is claimed in this vault, so the preview finds all four. It leaves out the running,
  // unbilled and other-project entries quietly, where time.invoice would refuse them by name. The
  // ids come back in full form.
  Billed v = november();
  const Json preview = invoicePreview(v.state(), "project:acme", "2026-11-01", "2026-11-30", {});
  EXPECT_EQ(preview["ids"], Json::array({"timeentry:e1", "timeentry:e2", "timeentry:e3", "timeentry:e4"}));
  // 7020 + 1980 + 4980 + 4500 makes 18480 cents, shown with a decimal comma as 184,80.
  EXPECT_EQ(preview["total"], 7020 + 1980 + 4980 + 4500);
  EXPECT_EQ(preview["totalText"], "184,80 \u20ac");
}

// Follows one sequence through its edge cases: i1 takes 1, i2 takes 2 and keeps it when voided,
// the removed draft takes none, i3 takes 3, and i4 starts 2027 at 1. Each step relies on the
// numbers given out before it, so the order matters.
TEST(InvoiceIssue, NumbersPerYearAndNeverReusesOne) {
  Billed v({acme(), client(),
           billable(duration("a", "2026-11-02", 60, "A", "project:acme")),
           billable(duration("b", "2026-11-03", 60, "B", "project:acme")),
           billable(duration("c", "2026-11-04", 60, "C", "project:acme")),
           billable(duration("d", "2026-11-05", 60, "D", "project:acme")),
           billable(duration("e", "2026-11-06", 60, "E", "project:acme"))});
  // Returns the result of issuing; the draft's own result is dropped. Each call needs an entry
  // that isn't on an invoice at that moment.
  auto draftAndIssue = [&v](const std::string& key, const std::string& entry) {
    v.run("time.invoice", invoiceTime(key, Json::array({entry})));
    return v.run("invoice.issue", args({{"id", key}}));
  };
  const Json first = draftAndIssue("i1", "a");
  EXPECT_EQ(first["toast"]["text"], "Issued invoice 1/2026");
  EXPECT_FALSE(first["toast"]["undo"]);
  // Drafting is undoable but issuing is not, as its number has been given out. The way back from
  // an issued invoice is to void it.
  EXPECT_FALSE(first["undoable"]);
  EXPECT_EQ(first["nav"], "#/invoices/i1");
  draftAndIssue("i2", "b");
  EXPECT_EQ((*v.rec("invoice:i2"))["number"], 2);
  v.run("invoice.void", args({{"id", "i2"}}));
  // A removed draft takes no number either.
  v.run("time.invoice", invoiceTime("dropped", Json::array({"c"})));
  // Removing the draft also releases entry c, which is why the next call can put it on i3.
  v.run("invoice.remove", args({{"id", "dropped"}}));
  draftAndIssue("i3", "c");
  EXPECT_EQ((*v.rec("invoice:i3"))["number"], 3);
  EXPECT_EQ((*v.rec("invoice:i2"))["number"], 2);
  // An issue date in the next year starts that year at 1.
  v.run("time.invoice", invoiceTime("i4", Json::array({"d"})));
  // Both dates move into 2027, because issuing refuses a due date that lies before the issue date.
  v.run("prop.set", args({{"id", "invoice:i4"}, {"key", "issueDate"}, {"value", "2027-01-04"}}));
  v.run("prop.set", args({{"id", "invoice:i4"}, {"key", "dueDate"}, {"value", "2027-01-18"}}));
  // The year follows the issue date as soon as that is set, while the invoice is still a draft.
  // Numbering then counts within that year.
  EXPECT_EQ((*v.rec("invoice:i4"))["year"], 2027);
  v.run("invoice.issue", args({{"id", "i4"}}));
  EXPECT_EQ(invoiceName(*v.rec("invoice:i4")), "1/2027");

  // The refusals depend on the status reached above: i1 is issued and i2 is void. A changed step
  // earlier in the test changes which message is due here.
  EXPECT_EQ(failure(v, "invoice.issue", args({{"id", "i1"}})).message, "Invoice 1/2026 is already issued");
  EXPECT_EQ(failure(v, "invoice.issue", args({{"id", "i2"}})).message, "A void invoice can't be issued");
  EXPECT_EQ(failure(v, "invoice.void", args({{"id", "i2"}})).message, "Invoice 2/2026 is already void");
  EXPECT_EQ(failure(v, "invoice.remove", args({{"id", "i1"}})).message, "Invoice 1/2026 is issued: void it instead");
  EXPECT_EQ(failure(v, "invoice.issue", args({{"id", "nope"}})).message, "invoice not found");
  v.run("time.invoice", invoiceTime("late", Json::array({"e"})));
  // A draft accepts a due date before its issue date, and the two are compared only on issue. The
  // refused invoice stays a draft, which the last check of this test uses.
  v.run("prop.set", args({{"id", "invoice:late"}, {"key", "dueDate"}, {"value", "2026-01-01"}}));
  const OpError early = failure(v, "invoice.issue", args({{"id", "late"}}));
  EXPECT_EQ(early.message, "The due date can't be before the issue date");
  EXPECT_EQ(early.field, "dueDate");
  EXPECT_EQ(failure(v, "invoice.void", args({{"id", "late"}})).message, "A draft isn't issued yet: remove it instead");
}

TEST(InvoiceIssue, NeedsTheSellersNameAndAddressAndAClient) {
  struct Case {
    const char* name;
    const char* seller;
    const char* address;
    // The seller cases give a full party, so that only the seller's details are lacking. In the
    // last case it is null while the project still has its client: the party to be printed is what
    // counts.
    Json party;
    const char* message;
    const char* field;
  } cases[] = {
      {"no seller", "", "", Json::object({{"name", "Beta"}, {"address", ""}}),
       "Add your name and address in Settings before issuing.", "seller"},
      {"no address", "Ana Novak s.p.", "  ", Json::object({{"name", "Beta"}, {"address", ""}}),
       "Add your name and address in Settings before issuing.", "seller"},
      {"no name", "", "Trg 2", Json::object({{"name", "Beta"}, {"address", ""}}),
       "Add your name and address in Settings before issuing.", "seller"},
      {"no client", "Ana Novak s.p.", "Trg 2", nullptr, "Add the client before issuing.", "printedParty"},
  };
  for (const auto& c : cases) {
    // A plain vault, since Billed would already have filled in the seller. Every case writes both
    // settings itself; an address of two spaces counts as missing.
    Vault v({client(), acme(), billable(duration("a", "2026-11-02", 60, "A", "project:acme"))});
    v.run("settings.set", args({{"path", "business.name"}, {"value", c.seller}}));
    v.run("settings.set", args({{"path", "business.address"}, {"value", c.address}}));
    // Drafting works without the seller's details; they are asked for only on issue.
    v.run("time.invoice", invoiceTime("n", Json::array({"a"})));
    v.run("prop.set", args({{"id", "invoice:n"}, {"key", "printedParty"}, {"value", c.party}}));
    const OpError e = failure(v, "invoice.issue", args({{"id", "n"}}));
    EXPECT_EQ(e.message, c.message) << c.name;
    EXPECT_EQ(e.field.value_or(""), c.field) << c.name;
    // A refused issue must leave the draft as it was, without a number, or the year's sequence
    // would get a gap.
    EXPECT_EQ((*v.rec("invoice:n"))["status"], "draft") << c.name;
    EXPECT_EQ((*v.rec("invoice:n"))["number"], nullptr) << c.name;
  }
}

TEST(InvoiceIssue, AnIssuedInvoiceKeepsThePartiesItWasIssuedWith) {
  Billed v = november();
  v.run("settings.set", args({{"path", "business.iban"}, {"value", "SI56 1910 0000 0123 438"}}));
  // The fixed time gives the dates that the view later prints as 30. 11. 2026 and 30. 12. 2026.
  v.run("time.invoice", invoiceTime("n", kFour), "laptop", "2026-11-30T10:00:00");
  const Json draft = invoiceView(v.state(), "invoice:n");
  v.run("invoice.issue", args({{"id", "n"}}));
  const Json issued = invoiceView(v.state(), "invoice:n");
  // Nothing changed between the two views, so the details kept at issue must equal those the draft
  // was showing from the settings.
  EXPECT_EQ(issued["seller"], draft["seller"]);
  EXPECT_EQ(issued["seller"]["address"], "Trg 2\n1000 Ljubljana");
  EXPECT_EQ(issued["projectName"], "Acme website");
  EXPECT_EQ(issued["issueText"], "30. 11. 2026");
  EXPECT_EQ(issued["dueText"], "30. 12. 2026");

  // The seller moves, the client's address and the project's name change.
  v.run("settings.set", args({{"path", "business.address"}, {"value", "Nova ulica 5\n2000 Maribor"}}));
  v.run("settings.set", args({{"path", "business.iban"}, {"value", "SI56 0000 0000 0000 000"}}));
  v.run("page.rename", args({{"id", "project:acme"}, {"title", "Acme shop"}}));
  Json later = invoiceView(v.state(), "invoice:n");
  // Compared as a whole, so the IBAN is covered along with the address. An issued invoice reads
  // its own copy, and the new settings don't reach it.
  EXPECT_EQ(later["seller"], issued["seller"]);
  EXPECT_EQ(later["invoice"]["printedParty"], issued["invoice"]["printedParty"]);
  EXPECT_EQ(later["projectName"], "Acme website");
  v.run("invoice.void", args({{"id", "n"}}));
  // Voiding changes the status but keeps the stored seller. It also frees the four entries, which
  // the next draft takes up.
  EXPECT_EQ(invoiceView(v.state(), "invoice:n")["seller"], issued["seller"]);

  // A draft shows the details as they are now.
  v.run("time.invoice", invoiceTime("m", kFour));
  const Json next = invoiceView(v.state(), "invoice:m");
  EXPECT_EQ(next["seller"]["address"], "Nova ulica 5\n2000 Maribor");
  EXPECT_EQ(next["projectName"], "Acme shop");
}

// Invoices issued before the details were kept with them still read, with the settings' details.
TEST(InvoiceIssue, AnInvoiceStoredWithoutItsPartiesStillShows) {
  Json old = stamped(Json::object({{"id", "invoice:old"}, {"type", "invoice"}, {"slug", "old"}, {"title", nullptr},
                                   {"number", 1}, {"year", 2026}, {"status", "issued"}, {"issueDate", "2026-10-01"},
                                   {"dueDate", "2026-10-08"}, {"lines", Json::array({lineOf("Design", "", 1, 6000)})},
                                   {"category", ""}, {"billTo", nullptr}, {"project", "project:acme"},
                                   {"printedParty", {{"name", "Acme d.o.o."}, {"address", ""}}},
                                   {"payments", Json::array()}, {"reminded", nullptr}}));
  // The old record enters as part of the opened vault, not through an op, so nothing fills in its
  // missing seller and project name.
  Billed v({client(), acme(), old});
  const Json view = invoiceView(v.state(), "invoice:old");
  // With no seller of its own, the view falls back to the current settings, and to the current
  // project for the name below.
  EXPECT_EQ(view["seller"]["name"], "Ana Novak s.p.");
  EXPECT_EQ(view["projectName"], "Acme website");
  // The stored title is null, so the view makes one from the number and the year.
  EXPECT_EQ(view["title"], "Invoice 1/2026");
}

// Takes the same entries through each state: editable on a draft, locked once issued, and free
// again after the void. The edit prepared here is run in all three, and only the issued state
// refuses it.
TEST(InvoiceBilling, TheLockFollowsTheInvoice) {
  Billed v = november();
  const Json edit = args({{"id", "e1"}, {"fields", {{"desc", "Design work"}}}});
  v.run("time.invoice", invoiceTime("n", kFour));
  v.run("time.edit", edit);  // claimed entries stay editable
  const Json* inv = v.rec("invoice:n");
  EXPECT_EQ(entryBilling(*v.rec("timeentry:e1"), v.state())["label"], "On a draft invoice");

  v.run("invoice.issue", args({{"id", "n"}}));
  EXPECT_EQ(billingState(*v.rec("timeentry:e1"), v.state()), BillingState::Locked);
  // The message shown with the entry is the same text that the ops fail with below, so what a
  // person reads beforehand matches the refusal.
  EXPECT_EQ(entryBilling(*v.rec("timeentry:e1"), v.state()),
            Json::object({{"state", "locked"},
                          {"label", "On invoice 1/2026"},
                          {"href", "#/invoices/n"},
                          {"message", "On invoice 1/2026: void the invoice to change it"}}));
  for (const auto& [op, a] : std::vector<std::pair<std::string, Json>>{
           {"time.edit", edit}, {"time.remove", args({{"ids", {"e2"}}})}}) {
    const OpError e = failure(v, op, a);
    EXPECT_EQ(e.code, "locked") << op;
    EXPECT_EQ(e.message, "On invoice 1/2026: void the invoice to change it") << op;
  }
  // The issued invoice itself is fixed too, and the generic delete can't drop it.
  const OpError fixed = failure(v, "prop.set", args({{"id", "invoice:n"}, {"key", "vatNote"}, {"value", "x"}}));
  EXPECT_EQ(fixed.code, "locked");
  EXPECT_EQ(fixed.message, "Invoice 1/2026 is issued and can't be changed");
  EXPECT_EQ(failure(v, "delete", args({{"id", "invoice:n"}})).message,
            "Invoice 1/2026 stays on record: void it instead");

  v.run("invoice.void", args({{"id", "n"}}));
  EXPECT_EQ(billingState(*v.rec("timeentry:e1"), v.state()), BillingState::Unbilled);
  // Voiding removes the key from the entry and doesn't merely set it to null, so the entry looks
  // as if it had never been invoiced.
  EXPECT_FALSE(v.rec("timeentry:e1")->contains("invoice"));
  EXPECT_EQ(entryBilling(*v.rec("timeentry:e1"), v.state()), nullptr);
  v.run("time.edit", edit);
  // Released entries can go on a new invoice.
  v.run("time.invoice", invoiceTime("again", kFour));
  EXPECT_EQ((*v.rec("timeentry:e1"))["invoice"], "invoice:again");
  (void)inv;
}

TEST(InvoiceFields, PropSetOnADraft) {
  Billed v = november();
  v.run("time.invoice", invoiceTime("n", kFour));
  // Returns a copy of the whole record as it stands after the op, so each check reads what was
  // stored and not what was sent.
  const auto set = [&v](const char* key, Json value) {
    v.run("prop.set", args({{"id", "invoice:n"}, {"key", key}, {"value", std::move(value)}}));
    return *v.rec("invoice:n");
  };
  // Spaces around the name are trimmed, while the line break inside the address is kept.
  EXPECT_EQ(set("printedParty", {{"name", " Beta s.p. "}, {"address", "Side road 2\n1000 Ljubljana"}})["printedParty"],
            Json::object({{"name", "Beta s.p."}, {"address", "Side road 2\n1000 Ljubljana"}}));
  // A draft may go without a party; only issuing demands one.
  EXPECT_EQ(set("printedParty", nullptr)["printedParty"], nullptr);
  EXPECT_EQ(set("vatNote", "VAT not charged under article 94")["vatNote"], "VAT not charged under article 94");
  EXPECT_EQ(set("dueDate", "2026-12-24")["dueDate"], "2026-12-24");
  // The line is sent without a sub and stored with an empty one, so stored lines have the same
  // fields.
  EXPECT_EQ(set("lines", Json::array({{{"desc", "Design"}, {"qty", 2}, {"unit", "h"}, {"price", 6000}}}))["lines"],
            Json::array({lineOf("Design", "", 2, 6000)}));

  // The first three fields belong to other ops and are forbidden whatever the value, even an empty
  // payments list. The rest may be set, but not to these values.
  struct Case {
    const char* key;
    Json value;
    const char* code;
    const char* message;
  } refused[] = {
      {"status", "issued", "forbidden", "status changes only through its own action"},
      {"number", 7, "forbidden", "number changes only through its own action"},
      {"payments", Json::array(), "forbidden", "payments changes only through its own action"},
      {"printedParty", {{"address", "Nowhere"}}, "invalid", "Give the name to bill"},
      {"printedParty", "Beta", "invalid", "Bill to a name and an address"},
      {"issueDate", nullptr, "invalid", "An invoice needs an issue date"},
      {"lines", Json::array(), "invalid", "An invoice needs at least one line"},
  };
  for (const auto& c : refused) {
    try {
      v.run("prop.set", args({{"id", "invoice:n"}, {"key", c.key}, {"value", c.value}}));
      // Reached only when the op didn't throw. Without it, a value wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << c.key << " was set";
    } catch (const OpError& e) {
      EXPECT_EQ(e.code, c.code) << c.key;
      EXPECT_EQ(e.message, c.message) << c.key;
      EXPECT_EQ(e.field, c.key) << c.key;
    }
  }
}

// A draft's lines as a person edits them: figures as typed or as numbers, a
// line dropped; a bad line refuses the whole edit and leaves the lines alone.
TEST(InvoiceFields, EditedLinesOfADraft) {
  Billed v = november();
  v.run("time.invoice", invoiceTime("n", kFour));
  const auto lines = [&v](Json value) {
    v.run("prop.set", args({{"id", "invoice:n"}, {"key", "lines"}, {"value", std::move(value)}}));
    return (*v.rec("invoice:n"))["lines"];
  };
  // Hours and price are passed as Json so that a case can give text, a number, null or a list, as
  // a form or another caller might send.
  const auto typed = [](const char* desc, Json qty, Json price) {
    return Json::object(
        {{"desc", desc}, {"sub", "2 Nov"}, {"qty", std::move(qty)}, {"unit", "h"}, {"price", std::move(price)}});
  };
  // Text is read as a person types it and a number as it is stored: the price "85,00" means 8500
  // cents, while 6000.4 is already cents and becomes 6000. A numeric 1.333 is rounded to 1.33
  // hours, yet "1,333" typed as text is refused further down. Zero is allowed for both.
  struct Accepted {
    Json qty, price;
    double hours;
    std::int64_t cents;
  } accepted[] = {
      {"2,5", "85,00", 2.5, 8500},   {"1.75", "1.234,56", 1.75, 123456}, {" 3 h ", "60 \xE2\x82\xAC", 3, 6000},
      {",5", "0", 0.5, 0},           {1.333, 6000.4, 1.33, 6000},        {"0", "12,5", 0, 1250},
  };
  for (const auto& c : accepted) {
    EXPECT_EQ(lines(Json::array({typed(" Design ", c.qty, c.price)})),
              Json::array({Json::object({{"desc", "Design"}, {"sub", "2 Nov"}, {"qty", c.hours}, {"unit", "h"},
                                         {"price", c.cents}})}))
        << c.qty << " " << c.price;
  }

  // The limit counts letters, as an entry's description does, not bytes.
  std::string accented;
  // This letter takes two bytes in UTF-8, so 500 of them make 1000 bytes and a byte count would
  // refuse them. The 501 plain letters in the refused cases show the other side of the limit.
  for (int i = 0; i < 500; ++i) accented += "\xC4\x8D";  // č
  EXPECT_EQ(lines(Json::array({typed(accented.c_str(), "1", "60")}))[0]["desc"], accented);

  // The view hands the form figures it reads back unchanged, thousands included.
  const Json two = lines(Json::array({typed("Design", 12.5, 123456), typed("Review", 0.33, 6000)}));
  const Json view = invoiceView(v.state(), "invoice:n");
  Json retyped = Json::array();
  for (const auto& l : view["lines"])
    retyped.push_back(typed(l["desc"].get<std::string>().c_str(), l["qtyInput"], l["priceInput"]));
  EXPECT_EQ(view["lines"][0]["qtyInput"], "12,5");
  EXPECT_EQ(view["lines"][0]["priceInput"], "1.234,56");
  // Sends the view's texts back as if the form were saved untouched. A figure shown in a form that
  // the parser reads differently would change the invoice here.
  EXPECT_EQ(lines(retyped), two);
  EXPECT_EQ(view["totalText"], "15.451,80 \xE2\x82\xAC");

  struct Refused {
    Json line;
    const char* message;
  } refused[] = {
      {typed("  ", "2", "60"), "Line 2 needs a description"},
      {Json::object({{"qty", 1}, {"price", 100}}), "Line 2 needs a description"},
      {"Design", "Line 2 needs a description"},
      {typed("Design", "-1", "60"), "Line 2: hours can't be negative"},
      {typed("Design", -0.5, "60"), "Line 2: hours can't be negative"},
      {typed("Design", "two", "60"), "Line 2: enter hours like 2,5"},
      {typed("Design", "1,333", "60"), "Line 2: enter hours like 2,5"},
      {typed("Design", "1,2,3", "60"), "Line 2: enter hours like 2,5"},
      {typed("Design", "", "60"), "Line 2: enter hours like 2,5"},
      {typed("Design", nullptr, "60"), "Line 2: enter hours like 2,5"},
      {typed("Design", "2", "\xE2\x88\x92" "5,00"), "Line 2: the price can't be negative"},
      {typed("Design", "2", -100), "Line 2: the price can't be negative"},
      {typed("Design", "2", "cheap"), "Line 2: enter a price like 85,00"},
      {typed("Design", "2", ""), "Line 2: enter a price like 85,00"},
      {typed("Design", "2", Json::array()), "Line 2: enter a price like 85,00"},
      {typed(std::string(501, 'x').c_str(), "2", "60"), "Keep the description of line 2 to 500 characters"},
  };
  for (const auto& c : refused) {
    const OpError e = failure(v, "prop.set",
                              args({{"id", "invoice:n"}, {"key", "lines"},
                                    {"value", Json::array({typed("Design", "1", "60"), c.line})}}));
    EXPECT_EQ(e.code, "invalid") << c.line;
    EXPECT_EQ(e.message, c.message) << c.line;
    EXPECT_EQ(e.field, "lines") << c.line;
    // The good first line mustn't be stored either: the draft still has both lines from the round
    // trip above.
    EXPECT_EQ((*v.rec("invoice:n"))["lines"], two) << c.line;
  }
}

// The records as stored, without the stamps: undo is itself a change, made now
// by whoever asks, so it stamps what it restores.
Json unstamped(const VaultState& state) {
  Json recs = recordsToJson(state);
  // Works on the exported Json, so the vault's own records keep their stamps.
  for (auto& r : recs) {
    r.erase("updated");
    r.erase("updatedBy");
  }
  return recs;
}

TEST(InvoiceUndo, RestoresEveryFieldButTheStamps) {
  // The before step brings the vault to the state that undo must return to; only op itself is
  // undone. The comparison takes in all records, so the entries' links to the invoice have to come
  // back along with the invoice.
  struct Case {
    const char* name;
    std::function<void(Vault&)> before;
    std::string op;
    Json args;
  } cases[] = {
      {"draft", [](Vault&) {}, "time.invoice", invoiceTime("n", kFour)},
      {"void",
       [](Vault& v) {
         v.run("time.invoice", invoiceTime("n", kFour));
         v.run("invoice.issue", args({{"id", "n"}}));
       },
       "invoice.void", args({{"id", "n"}})},
      {"remove", [](Vault& v) { v.run("time.invoice", invoiceTime("n", kFour)); }, "invoice.remove",
       args({{"id", "n"}})},
      {"edit a draft", [](Vault& v) { v.run("time.invoice", invoiceTime("n", kFour)); }, "prop.set",
       args({{"id", "invoice:n"}, {"key", "printedParty"}, {"value", {{"name", "Beta"}, {"address", ""}}}})},
  };
  for (const auto& c : cases) {
    Billed v = november();
    c.before(v);
    const Json before = unstamped(v.state());
    const Json done = v.run(c.op, c.args);
    // Makes sure the op changed something. If it did nothing, the comparison after undo would hold
    // without proving anything.
    EXPECT_NE(unstamped(v.state()), before) << c.name;
    v.undo(done);
    EXPECT_EQ(unstamped(v.state()), before) << c.name;
  }
}

TEST(InvoiceVault, EveryWrittenStateValidates) {
  Billed v = november();
  // Puts the current records and bodies into a fresh seed document and validates that as a whole,
  // the way a stored vault would be checked. The step name tells which op left a bad state.
  auto valid = [&v](const char* step) {
    Json doc = seedVault();
    doc["recs"] = recordsToJson(v.state());
    doc["bodies"] = bodiesToJson(v.state());
    EXPECT_NO_THROW(validateVault(doc)) << step;
  };
  v.run("time.invoice", invoiceTime("n", kFour, args({{"group", "day"}, {"round", 15}})));
  valid("draft");
  v.run("prop.set", args({{"id", "invoice:n"}, {"key", "printedParty"}, {"value", {{"name", "Beta"}, {"address", ""}}}}));
  valid("bill-to");
  v.run("invoice.issue", args({{"id", "n"}}));
  valid("issued");
  v.run("invoice.void", args({{"id", "n"}}));
  valid("void");
  // Uses the entries released by the void. After the removal the vault holds the void invoice n
  // but no m, and that mix must validate as well.
  v.run("time.invoice", invoiceTime("m", kFour));
  v.run("invoice.remove", args({{"id", "m"}}));
  valid("removed");
}

}  // namespace
}  // namespace sarn::invoices

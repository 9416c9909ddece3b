/*
 * Puts the invoice reads into the function table in two forms, both driven by one list so that
 * they offer the same set. Each read takes a state, the arguments and the index where its own
 * arguments begin. That index is 1 when a vault document comes first, and 0 when stateOf supplies
 * the state at each call.
 */
#include "bindings/invoice_bindings.h"

#include "bindings/state_arg.h"
#include "invoices/invoice_rules.h"
#include "time/entry_rules.h"

namespace sarn::bindings {
namespace {

using namespace sarn::invoices;

// The three reads, each taking its own arguments from `index` on.
Json preview(const VaultState& state, const Json& a, size_t index) {
  const Json& p = argObject(a, index);
  return invoicePreview(state, time::textOf(p, "project"), time::textOf(p, "from"), time::textOf(p, "to"),
                        lineOptionsOf(p));
}
Json view(const VaultState& state, const Json& a, size_t index) {
  return invoiceView(state, time::withPrefix(argString(a, index), kInvoiceType));
}
Json ofProject(const VaultState& state, const Json& a, size_t index) {
  return projectInvoices(state, argString(a, index));
}

Json billingOfEntry(const VaultState& state, const Json& a, size_t index) {
  const Json* entry = state.record(time::withPrefix(argString(a, index), time::kEntryType));
  // An unknown entry gives null, not an error.
  return entry ? entryBilling(*entry, state) : Json();
}

using Read = Json (*)(const VaultState&, const Json&, size_t);
struct Named {
  const char* name;
  Read read;
};
constexpr Named kReads[] = {{"InvoicePreview", preview}, {"InvoiceView", view}, {"ProjectInvoices", ofProject},
                             {"EntryBilling", billingOfEntry}};

}  // namespace

void bindInvoices(Table& t) {
  for (const auto& r : kReads) {
    std::string name = r.name;
    // Turns "InvoicePreview" into "invoicePreview". The arithmetic holds only for names that begin
    // with an ASCII capital.
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
    // The state made from the document lives until this whole expression ends, so the reference
    // stays valid throughout the read.
    t.add(name, 2, 2, [read = r.read](const Json& a) { return read(*stateArg(a, 0), a, 1); });
  }
}

void bindInvoicesOn(Table& t, const std::string& prefix, std::function<StatePtr()> stateOf) {
  for (const auto& r : kReads)
    t.add(prefix + r.name, 1, 1, [read = r.read, stateOf](const Json& a) { return read(*stateOf(), a, 0); });
}

}  // namespace sarn::bindings

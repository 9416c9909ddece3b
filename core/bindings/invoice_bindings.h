#pragma once
// Invoices in the function table:
//   invoicePreview(document, {project, from, to, group?, round?})  what drafting would bring in
//   invoiceView(document, id)                                      the invoice as it prints
//   projectInvoices(document, project)                             a project's invoices
//   entryBilling(document, entryId)                                an entry's billing state, or null
// and the same over a held vault: {prefix}InvoicePreview(params),
// {prefix}InvoiceView(id), {prefix}ProjectInvoices(project), {prefix}EntryBilling(id).
#include <functional>
#include <string>

#include "bindings/table.h"
#include "vault/state.h"

namespace sarn::bindings {

void bindInvoicesOn(Table& t, const std::string& prefix, std::function<StatePtr()> stateOf);

}  // namespace sarn::bindings

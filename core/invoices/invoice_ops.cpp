// The invoice family's registration.
#include "invoices/invoice_ops.h"

namespace sarn::invoices {

namespace {
// Fills what the four registrations share, so every operation here gets the roles "web" and "cli";
// `ids` stays empty unless the caller passes some.
ops::OpDef def(std::string name, std::string label, ops::ExecFn fn, bool undoable, std::vector<std::string> ids = {}) {
  ops::OpDef d;
  d.name = std::move(name);
  d.label = std::move(label);
  d.undoable = undoable;
  d.roles = {"web", "cli"};
  d.ids = std::move(ids);
  d.exec = std::move(fn);
  return d;
}
}  // namespace

void registerInvoiceOps(ops::Registry& r) {
  r.add(def("invoice.draft", "Draft invoice", exec::draft, true, {"id"}));
  // Not undoable, in step with the `false` exec::issue passes to its toast.
  r.add(def("invoice.issue", "Issue invoice", exec::issue, false));
  r.add(def("invoice.void", "Void invoice", exec::voidInvoice, true));
  r.add(def("invoice.remove", "Remove draft", exec::remove, true));
}

}  // namespace sarn::invoices

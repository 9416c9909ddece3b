// The billing family's registration.
#include "billing/billing_ops.h"

namespace sarn::billing {

namespace {
// Fills in what the three billing ops share, undoable and the same two roles, so they differ just
// in name, label and handler.
ops::OpDef def(std::string name, std::string label, ops::ExecFn fn) {
  ops::OpDef d;
  d.name = std::move(name);
  d.label = std::move(label);
  d.undoable = true;
  d.roles = {"web", "cli"};
  d.exec = std::move(fn);
  return d;
}
}  // namespace

// The handlers validate their own arguments; this only binds names to them.
void registerBillingOps(ops::Registry& r) {
  r.add(def("time.rounding.set", "Set rounding", exec::setRounding));
  r.add(def("project.budget.set", "Set budget", exec::setBudget));
  r.add(def("billing.vat.set", "Set VAT", exec::setVat));
}

}  // namespace sarn::billing

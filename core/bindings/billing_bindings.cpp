// Billing in the function table:
//   billedMinutes(document, ids, now?)              {entries: [{id, minutes, billed}], total}
//   budgetStatus(document, project, today, now?)    a project's budget on a day, or null
//   billingRule(document, project?)                 {rule, text, own} in force for a project
//   taxTerms(document, project)                     the VAT terms a new invoice would get
//   invoiceTotals(lines, terms?)                    subtotal, tax per rate and total
// `now` is epoch milliseconds or an instant; null counts a running entry as 0.
#include "billing/budget.h"
#include "billing/rounding.h"
#include "billing/tax.h"
#include "bindings/now_arg.h"
#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "time/instant.h"

namespace sarn::bindings {
void bindBilling(Table& t) {
  t.add("billedMinutes", 2, 3, [](const Json& a) { return billing::billedMinutes(*stateArg(a, 0), a[1], nowArg(a, 2)); });
  t.add("budgetStatus", 3, 4, [](const Json& a) {
    return billing::budgetStatus(*stateArg(a, 0), argString(a, 1), argString(a, 2), nowArg(a, 3));
  });
  t.add("billingRule", 1, 2, [](const Json& a) {
    const StatePtr state = stateArg(a, 0);
    const std::string project = argOptString(a, 1).value_or("");
    const Json* p = project.empty() ? nullptr : state->record(project);
    const billing::Rule rule = billing::ruleFor(*state, project);
    return Json::object({{"rule", billing::ruleJson(rule)},
                         {"text", billing::ruleText(rule)},
                         {"own", p != nullptr && p->contains("rounding")}});
  });
  t.add("taxTerms", 2, 2, [](const Json& a) { return billing::taxTermsFor(*stateArg(a, 0), argString(a, 1)); });
  t.add("invoiceTotals", 1, 2, [](const Json& a) {
    return billing::invoiceTotals(a[0], a.size() > 1 ? a[1] : Json());
  });
}

}  // namespace sarn::bindings

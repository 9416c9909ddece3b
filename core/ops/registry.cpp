// The op registry and the one table of op families.
#include <mutex>
#include <stdexcept>

#include "ops/engine.h"
#include "billing/billing_ops.h"
#include "calendar/calendar_ops.h"
#include "import/import_op.h"
#include "invoices/invoice_ops.h"
#include "notes/note_ops.h"
#include "people/people_ops.h"
#include "proposals/proposal_ops.h"
#include "reminders/reminder_ops.h"
#include "reports/tag_ops.h"
#include "sync/sync_ops.h"
#include "time/time_ops.h"
#include "todo/todo_ops.h"
#include "worktime/work_ops.h"

namespace sarn::ops {

bool OpDef::hasRole(std::string_view role) const {
  for (const auto& r : roles)
    if (r == role) return true;
  return false;
}

// Flags and ids are written just when they are set, so a reader has to take a missing bulk,
// protected or ids as false or empty. The roles list is written even when it is empty.
Json OpDef::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["label"] = label;
  j["mode"] = mode == Mode::Online ? "online" : "offline";
  j["undoable"] = undoable;
  if (bulk) j["bulk"] = true;
  j["roles"] = roles;
  if (isProtected) j["protected"] = true;
  if (!ids.empty()) j["ids"] = ids;
  return j;
}

// The duplicate check runs before either container changes, so a refused op leaves the registry as
// it was. The position is taken before the push: the first op gets 0, the second 1. The name must
// be indexed before def is moved away.
void Registry::add(OpDef def) {
  if (index_.count(def.name)) throw std::logic_error("op " + def.name + " defined twice");
  index_.emplace(def.name, defs_.size());
  defs_.push_back(std::move(def));
}

const OpDef* Registry::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &defs_[it->second];
}

// The first call builds the registry and later calls share it; initialisation of a local static is
// thread-safe. If a family throws, the next call tries again.
const Registry& registry() {
  static const Registry reg = [] {
    Registry r;
    // The family table, in registration order.
    static const FamilyRegistrar families[] = {
        &registerRecordOps,
        &registerPageOps,
        &registerUndoOps,
        &registerFolderOps,
        &todo::registerTodoOps,
        &calendar::registerCalendarOps,
        &notes::registerNoteOps,
        &people::registerPeopleOps,
        &reminders::registerReminderOps,
        &proposals::registerProposalOps,
        &registerCompositeOps,
        &todo::registerPlanningOps,
        &time::registerTimeOps,
        &reports::registerTagOps,
        &imports::registerImportOps,
        &invoices::registerInvoiceOps,
        &billing::registerBillingOps,
        &work::registerWorkOps,
        &sync::registerSyncOps,
    };
    // The families fill one registry, so a name used by two of them throws here.
    for (auto family : families) family(r);
    return r;
  }();
  return reg;
}

const OpDef* opDef(std::string_view name) { return registry().find(name); }

}  // namespace sarn::ops

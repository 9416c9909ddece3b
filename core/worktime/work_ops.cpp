// Registration of the working-time ops.
#include "worktime/work_ops.h"

namespace sarn::work {

// Ties each op name to its function in exec. The entries are positional, with the function last,
// so a value added or left out in the middle shifts the ones after it.
void registerWorkOps(ops::Registry& r) {
  using ops::Mode;
  // Shared by all the ops here, so a change to this list reaches every one of them.
  const std::vector<std::string> webCli = {"web", "cli"};
  r.add({"work.schedule.set", "Set work schedule", Mode::Offline, true, false, webCli, false, {}, exec::scheduleSet});
  r.add({"work.schedule.remove", "Remove work schedule", Mode::Offline, true, false, webCli, false, {},
         exec::scheduleRemove});
  r.add({"work.balance.start", "Set starting balance", Mode::Offline, true, false, webCli, false, {},
         exec::balanceStart});
  r.add({"work.allowance.set", "Set vacation allowance", Mode::Offline, true, false, webCli, false, {},
         exec::allowanceSet});
  // The two add ops, this and the holiday one, name "id" in the list that the others leave empty.
  r.add({"work.absence.add", "Add absence", Mode::Offline, true, false, webCli, false, {"id"}, exec::absenceAdd});
  r.add({"work.absence.remove", "Remove absence", Mode::Offline, true, false, webCli, false, {},
         exec::absenceRemove});
  r.add({"work.holiday.add", "Add holiday", Mode::Offline, true, false, webCli, false, {"id"}, exec::holidayAdd});
  r.add({"work.holiday.remove", "Remove holiday", Mode::Offline, true, false, webCli, false, {},
         exec::holidayRemove});
  r.add({"work.holidays.import", "Import holidays", Mode::Offline, true, false, webCli, false, {},
         exec::holidaysImport});
}

}  // namespace sarn::work

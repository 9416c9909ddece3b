// A budget notice on the desktop: the window already shows it as a notice, so
// the desktop's notification service gets it only where there is one (no
// second notice in the window when there is none).
import type { NotifyRequest, PageNotifications } from '../reminders/notifications';
import type { BudgetNotice } from './model';

export type BudgetNotifier = (notice: BudgetNotice) => Promise<boolean>;

/** Answers whether the notice reached the desktop's notifications. */
export function budgetNotifier(notifications: Pick<PageNotifications, 'status' | 'notify'>): BudgetNotifier {
  return async (notice) => {
    const { available } = await notifications.status();
    if (!available) return false;
    const request: NotifyRequest = { title: notice.text };
    const { where } = await notifications.notify(request);
    return where === 'desktop';
  };
}

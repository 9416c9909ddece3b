import { describe, expect, it } from 'vitest';
import { budgetNotifier } from './desktop-notice';
import type { NotifyRequest } from '../reminders/notifications';

const notice = { threshold: 80, key: 'project:a|2027-01|80', text: 'Acme has used 80 % of its budget · 8:00 left of 40:00' };

describe('budget notices on the desktop', () => {
  it.each([
    { available: true, sent: [notice.text], reached: true },
    { available: false, sent: [], reached: false },
  ])('with a notification service: $available', async ({ available, sent, reached }) => {
    const asked: NotifyRequest[] = [];
    const notify = budgetNotifier({
      status: async () => ({ available, away: false }),
      notify: async (request) => {
        asked.push(request);
        return { where: 'desktop', chosen: Promise.resolve(null), close: async () => {} };
      },
    });
    expect(await notify(notice)).toBe(reached);
    expect(asked.map((r) => r.title)).toEqual(sent);
  });
});

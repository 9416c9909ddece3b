import { describe, expect, it } from 'vitest';
import { PageScroll, shownPageKey } from './page-scroll';

describe('page scroll', () => {
  it('puts a page not shown just before at its top, and leaves the scroll of the page still shown', () => {
    const scroll = new PageScroll();
    const main = { scrollTop: 0 };
    const steps: [string, string, number][] = [
      // [tab and place, view, the scroll after arriving, once the person had scrolled to 500]
      ['t1|time', 'timer', 0],
      ['t1|time', 'timer', 500], // the same page again (a re-render): untouched
      ['t1|time', 'timesheet', 0], // another view in the same tab
      ['t2|time', 'timesheet', 0], // another tab at the same view
      ['t2|invoice', '', 0], // another place
      ['t1|time', 'timesheet', 0], // back to the first tab: its page puts back its own scroll later
    ];
    for (const [page, view, after] of steps) {
      scroll.arrive(shownPageKey(page, view), main);
      expect(main.scrollTop, `${page} ${view}`).toBe(after);
      main.scrollTop = 500;
    }
  });

  it('waits for the work area before it counts a page as shown', () => {
    const scroll = new PageScroll();
    scroll.arrive('t1|time|timesheet', null);
    const main = { scrollTop: 300 };
    scroll.arrive('t1|time|timesheet', main);
    expect(main.scrollTop).toBe(0);
  });
});

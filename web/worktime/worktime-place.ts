// The Working time place, "#/worktime": the year month by month, the
// vacation days, the absences and holidays. A tab holds it like the others.
import type { Place } from '../workspace/places/place';

export const workTimePlace: Place = {
  id: 'worktime',
  path: '/worktime',
  shows: 'page',
  tab: true,
  title: () => 'Working time',
};

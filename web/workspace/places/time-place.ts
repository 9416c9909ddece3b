// The time views ("#/time", "#/time?view={view}&project={id}"), each a tab.
import { viewOf } from '../navigation/locations';
import type { Place } from './place';

const VIEW_TITLES: Readonly<Record<string, string>> = {
  timer: 'Timer',
  timesheet: 'Timesheet',
  reports: 'Reports',
  projects: 'Projects',
};

export const timePlace: Place = {
  id: 'time',
  path: '/time',
  shows: 'page',
  tab: true,
  // A view the product does not know is titled "Time".
  title: (location) => VIEW_TITLES[viewOf(location)] ?? 'Time',
};

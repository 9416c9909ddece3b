// The view component of each page place, by the place's id. Only the shell
// imports this; the table itself stays free of components.
import type { PlaceView } from './place';
import InvoicePlaceView from '../../invoices/InvoicePlaceView.svelte';
import TimePlace from './TimePlace.svelte';
import WorkTimePlace from '../../worktime/WorkTimePlace.svelte';

export const PLACE_VIEWS: Readonly<Record<string, PlaceView>> = {
  time: TimePlace,
  invoice: InvoicePlaceView,
  worktime: WorkTimePlace,
};

// The invoice place: "#/invoices/draft/{key}" while a draft, "#/invoices/{key}"
// once issued; each invoice a tab of its own.
import type { Place } from '../workspace/places/place';

export const invoicePlace: Place = {
  id: 'invoice',
  path: '/invoices',
  nested: true,
  shows: 'page',
  tab: true,
  title: (location) => (location.path.startsWith('/invoices/draft/') ? 'Draft invoice' : 'Invoice'),
};

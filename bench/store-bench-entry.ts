// The page side of the store benchmark in headless Chromium.
import { run } from './support/store-run';

declare global {
  interface Window {
    storeBench: { run: typeof run };
  }
}
window.storeBench = { run };
document.body.dataset.ready = 'true';

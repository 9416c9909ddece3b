import './styles/app.css';
import { mount } from 'svelte';
import { appClock, createAppClock, type AppClock } from './app/clock';
import AppRoot from './workspace/root/AppRoot.svelte';
import { installContextMenuGuard } from './workspace/menus/context-menu';

const target = document.getElementById('app');
if (!target) throw new Error('The page has no #app element.');

// A build made with VITE_SARN_CLOCK=test runs on a settable clock, published
// for the end-to-end tests; the product itself always runs on the live clock.
let clock: AppClock = appClock;
if (import.meta.env.VITE_SARN_CLOCK === 'test') {
  clock = createAppClock('test');
  (window as { __SARN_CLOCK__?: unknown }).__SARN_CLOCK__ = clock.control;
}

document.documentElement.setAttribute('data-theme', 'light');
installContextMenuGuard();

export default mount(AppRoot, { target, props: { clock } });

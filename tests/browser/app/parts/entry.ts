// The notice stack, the tooltip, key caps and the menu host on a page of their own, with the
// queue and a fake undo stack exposed to the test as `window.parts`.
import '../../../../web/styles/app.css';
import { mount } from 'svelte';
import { ToastQueue } from '../../../../web/app/toasts.svelte';
import Parts from './Parts.svelte';

const queue = new ToastQueue();
const undo = { top: '', undone: [] as string[] };
queue.isTop = (txId) => txId === undo.top;
queue.undo = (txId) => void undo.undone.push(txId);

Object.assign(window, { parts: { queue, undo } });
mount(Parts, { target: document.body, props: { queue } });
document.body.dataset.ready = 'true';

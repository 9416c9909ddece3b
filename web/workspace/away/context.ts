// The open workspace's away controller, for the parts that show it (the
// dialog and the settings section).
import { getContext, setContext } from 'svelte';
import { callCore } from '../../engine/core';
import type { VaultDocument } from '../../engine/types';
import { desktopHost } from '../desktop/host';
import { AwayController, type AwayDeps } from './away-controller.svelte';
import type { RunningTimer } from './away-model';

const KEY = Symbol('away');

export interface AwayWorkspace {
  prefs: AwayDeps['prefs'];
  dispatch: AwayDeps['dispatch'];
  /** The open vault's document, or null when there is none. */
  snapshot(): VaultDocument | null;
}

/** Makes the controller and offers it to the components below; call during the shell's setup. */
export function provideAway(workspace: AwayWorkspace): AwayController {
  return setContext(
    KEY,
    new AwayController({
      host: desktopHost(),
      prefs: workspace.prefs,
      dispatch: workspace.dispatch,
      running: () => {
        const document = workspace.snapshot();
        const entry = document ? callCore<{ id?: string; start?: string } | null>('runningEntry', document) : null;
        return entry?.id && entry.start ? ({ id: entry.id, start: entry.start } satisfies RunningTimer) : null;
      },
      instantMs: (instant) => callCore<number | null>('instantMs', instant),
    }),
  );
}

/** The workspace's controller, or null outside an open workspace. */
export function awayController(): AwayController | null {
  return getContext<AwayController | undefined>(KEY) ?? null;
}

// The services the shell makes once from the document the root opened: the
// local backend, the submission pipeline and Settings' importer.
import { appState } from '../app/app-state.svelte';
import type { AppClock } from '../app/clock';
import { createPipeline, type Pipeline } from '../app/pipeline';
import { toastQueue } from '../app/toasts.svelte';
import { UndoStack } from '../app/undo-stack';
import { callCore } from '../engine/core';
import type { VaultEngine } from '../engine/engine';
import type { VaultDocument } from '../engine/types';
import type { Importer } from '../import/import-flow';
import { OPEN_PREVIOUS_YEARS, createLocalBackend, type LocalBackend, type SaveVault } from '../store/backend';
import { createSync, type SyncEngine } from '../sync/sync-setup';
import { HOME } from './navigation/locations';
import { resolvePlace } from './places/place-table';
import type { Router } from './navigation/router.svelte';

export interface Opened {
  data: VaultDocument;
  save: SaveVault;
  engine: VaultEngine;
  clock: AppClock;
}

export interface ShellServices {
  /** Null when the backend could not start (`startFailure` says why). */
  local: LocalBackend | null;
  startFailure: string;
  pipeline: Pipeline;
  importer: Importer;
  sync: SyncEngine;
}

export function createShellServices(opened: Opened, router: Router): ShellServices {
  let startFailure = '';
  let local: LocalBackend | null = null;
  // Syncing hears every stored op and submits other devices' changes through the pipeline.
  const sync = createSync({
    backend: () => local,
    dispatch: (op, args, options) => pipeline.dispatch(op, args, options),
    notify: (text) => toastQueue.show(text),
    now: () => opened.clock.epoch(),
    kept: opened.save.kept,
  });
  try {
    local = createLocalBackend(opened.data, opened.save, {
      engine: opened.engine,
      currentYear: () => Number(opened.clock.today().slice(0, 4)),
      hook: sync,
    });
  } catch (error) {
    startFailure = String(error);
  }
  const pipeline = createPipeline({
    engine: opened.engine,
    clock: opened.clock,
    app: appState,
    toasts: toastQueue,
    undoStack: new UndoStack(),
    routes: {
      recordRoute: () => undefined,
      parentLocation: () => HOME,
      current: () => router.loc.path,
      // Results of the shared record ops name places this product does not have
      // (a rename's "#/projects/{slug}"); undoing one must not leave the page.
      navigate: (route) => {
        if (resolvePlace(route).kind === 'place') router.go(route);
      },
    },
    record: () => undefined,
  });

  // Settings' import: the core checks the file against the open vault a slice
  // at a time, and the whole import is one time.import submission (one save,
  // one undo step).
  const importer: Importer = {
    // Entries of closed years go straight to their volumes: they need no room in the live document.
    begin: (format, text, choices) =>
      callCore('sessionImportBegin', format, text, {
        ...choices,
        closedBefore: Number(opened.clock.today().slice(0, 4)) - OPEN_PREVIOUS_YEARS,
      }),
    step: (rows) => callCore('sessionImportStep', rows),
    openYears: async (years) => {
      if (!local) return false;
      const backend = local;
      const keys = years.flatMap((year) => backend.volumesFor(`${year}-01-01`, `${year}-12-31`)).filter((key) => !backend.holds(key));
      for (const key of keys) await backend.openVolume(key);
      return keys.length > 0;
    },
    end: () => void callCore('sessionImportEnd'),
    write: async (request) => {
      let failure = '';
      const result = await pipeline.dispatch('time.import', request, {
        onError: (error) => (failure = error.message),
      });
      return result || failure ? failure : 'Nothing was imported.';
    },
  };
  return { local, startFailure, pipeline, importer, sync };
}

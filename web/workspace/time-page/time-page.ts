// What the Time shell lends the time page (web/time/TimePage.svelte): the
// page's props and the workspace services behind them.
import type { Snippet } from 'svelte';
import type { AppState } from '../../app/app-state.svelte';
import type { AppClock } from '../../app/clock';
import type { Pipeline } from '../../app/pipeline';
import type { ToastQueue } from '../../app/toasts.svelte';
import type { LocalBackend } from '../../store/backend';
import type { FlushRegistry } from './flush-registry';
import type { WorkspacePreferences } from '../preferences/preferences.svelte';

/** Editor content the time page hands up for the side pane. */
export interface EditorPane {
  /** The pane's accessible name, for example "Edit entry". */
  label: string;
  body: Snippet;
}

/** What the shell lends the time page for as long as it is mounted. */
export interface TimeWorkspace {
  app: AppState;
  clock: AppClock;
  pipeline: Pipeline;
  backend: LocalBackend;
  toasts: ToastQueue;
  prefs: WorkspacePreferences;
  /** Register a function that saves pending edits; the shell runs them before every change of place. */
  flushes: FlushRegistry;
  /** Settles, then goes to a time view (with an optional project). */
  switchView(view: string, project?: string): Promise<void>;
}

export interface TimePageProps {
  /** The `view` parameter of the location, unchanged (`timer` when absent). */
  view: string;
  /** The `project` parameter ('' when none). */
  project: string;
  /** What the page leaves behind is kept under this key ("time:{view}:{project}" when absent). */
  memoryKey?: string;
  workspace: TimeWorkspace;
  onprojectopen: (projectId: string) => void;
  oneditorchange: (pane: EditorPane | null) => void;
}

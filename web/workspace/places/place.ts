// What a place is: a route the shell can show, and how it is titled and
// shown. The components that draw page places are in `place-views.ts`.
import type { Component } from 'svelte';
import type { Location } from '../navigation/locations';
import type { EditorPane, TimeWorkspace } from '../time-page/time-page';

/** What the shell hands a place's view. */
export interface PlaceViewProps {
  location: Location;
  /** The instance's key (its tab and place): what it leaves behind is kept under it for the next instance. */
  memoryKey: string;
  workspace: TimeWorkspace;
  onprojectopen: (projectId: string) => void;
  oneditorchange: (pane: EditorPane | null) => void;
}

export interface Place {
  id: string;
  /** The route's path ("/time"); a nested place also takes the paths below it ("/invoices/…"). */
  path: string;
  nested?: boolean;
  /**
   * How the shell shows it: a page in the work area (its view component), or
   * the settings panel over the last page shown.
   */
  shows: 'page' | 'panel';
  /** Whether a tab can hold it. */
  tab: boolean;
  /** The title tabs and the page navigation show. */
  title(location: Location): string;
}

/** A page place's view component. */
export type PlaceView = Component<PlaceViewProps>;

// Workspace preferences: a string-keyed map of plain values kept in the
// vault's `prefs` and saved with it. Each write hands the whole map to the
// backend's preference save.

export const PREF_DEFAULTS: Readonly<Record<string, unknown>> = { panes: {} };

export type SavePrefs = (prefs: Record<string, unknown>) => Promise<void>;

export class WorkspacePreferences {
  #map = $state.raw<Record<string, unknown>>({});
  #save: SavePrefs | null = null;
  #onSaved: (error: unknown | null) => void;

  /** `onSaved` hears null after a good save, the failure after a bad one. */
  constructor(onSaved: (error: unknown | null) => void = () => {}) {
    this.#onSaved = onSaved;
  }

  /** Installs the map (`{theme: "light"}` overlaid by the vault's prefs) and the save. */
  install(prefs: Record<string, unknown> | undefined, save: SavePrefs): void {
    this.#map = { theme: 'light', ...(prefs ?? {}) };
    this.#save = save;
  }

  get(key: string): unknown {
    return Object.hasOwn(this.#map, key) ? this.#map[key] : PREF_DEFAULTS[key];
  }

  /** The whole map as it stands. */
  get all(): Readonly<Record<string, unknown>> {
    return this.#map;
  }

  /** Writes one key and queues a save of the vault; answers when that save settles. */
  set(key: string, value: unknown): Promise<void> {
    const next = { ...this.#map };
    if (value === undefined) delete next[key];
    else next[key] = value;
    this.#map = next;
    const save = this.#save;
    if (!save) return Promise.resolve();
    return save(next).then(
      () => this.#onSaved(null),
      (error: unknown) => this.#onSaved(error),
    );
  }

  clear(): void {
    this.#map = {};
    this.#save = null;
  }
}

// What a view does to show days of closed years: it says which days it
// shows; the volumes holding them are opened in the background, "Opening
// 2024…" is said when that takes longer than a moment, and the view reads
// them once `revision` moves. A volume no view needs any more is let go by
// the backend after a while.
import type { LocalBackend } from './backend';
import { volumeMessages } from './volumes';

/** How long opening may take before the view says so. */
export const OPENING_NOTICE_MS = 150;

export class VolumeReader {
  /** Moves when a volume was opened (or failed to open): views read again. */
  revision = $state(0);
  /** "Opening 2024…" while a slow open runs, else ''. */
  opening = $state('');
  /** Why the last open failed ("Volume 2019 cannot be read…"), else ''. */
  failure = $state('');

  #backend: () => LocalBackend | null;
  #pending = new Set<string>();
  // Volumes that could not be opened: not tried again by this reader.
  #refused = new Set<string>();

  constructor(backend: () => LocalBackend | null) {
    this.#backend = backend;
  }

  /**
   * Whether every volume holding a day of from … to (every volume with
   * `all`) is open; when not, starts opening them. Safe to call while a
   * view computes: state changes only once the work is done.
   */
  need(from: string, to: string, all = false): boolean {
    const backend = this.#backend();
    if (!backend) return true;
    let keys: string[];
    try {
      keys = backend.volumesFor(from, to, all);
    } catch {
      return true;
    }
    const missing = keys.filter((key) => !this.#pending.has(key) && !this.#refused.has(key) && !backend.holds(key));
    if (missing.length === 0) return true;
    for (const key of missing) this.#pending.add(key);
    queueMicrotask(() => void this.#open(backend, missing));
    return false;
  }

  async #open(backend: LocalBackend, keys: string[]): Promise<void> {
    const notice = setTimeout(() => {
      this.opening = volumeMessages.opening(keys[0]!);
    }, OPENING_NOTICE_MS);
    let failure = '';
    try {
      for (const key of keys) {
        try {
          await backend.openVolume(key);
        } catch (error) {
          this.#refused.add(key);
          failure ||= error instanceof Error ? error.message : String(error);
        }
      }
    } finally {
      clearTimeout(notice);
      for (const key of keys) this.#pending.delete(key);
      this.opening = '';
      this.failure = failure;
      this.revision += 1;
    }
  }
}

// The panel indicator in an open workspace: passes the stored choice to the
// host whenever it changes, and keeps the host's answer for the setting.
import { getContext, setContext } from 'svelte';
import type { DesktopHost } from './host';
import { INDICATOR_COMMAND, INDICATOR_PREF, indicatorChoice, type IndicatorState } from './indicator-model';

export interface IndicatorDeps {
  host: DesktopHost | null;
  prefs: { get(key: string): unknown; set(key: string, value: unknown): Promise<void> };
}

export class IndicatorController {
  #deps: IndicatorDeps;
  #state = $state.raw<IndicatorState | null>(null);

  constructor(deps: IndicatorDeps) {
    this.#deps = deps;
  }

  get available(): boolean {
    return this.#deps.host !== null;
  }
  /** The host's last answer (null until it answers). */
  get state(): IndicatorState | null {
    return this.#state;
  }

  /** Tells the host the stored choice; reads the preference, so an effect calling it follows changes. */
  async sync(): Promise<void> {
    const show = indicatorChoice(this.#deps.prefs.get(INDICATOR_PREF));
    if (!this.#deps.host) return;
    try {
      this.#state = await this.#deps.host.invoke<IndicatorState>(INDICATOR_COMMAND, { show });
    } catch {
      // A host without the indicator: the setting stays as it was.
    }
  }

  /** Stores the person's choice; the effect that follows the preference tells the host. */
  set(on: boolean): Promise<void> {
    return this.#deps.prefs.set(INDICATOR_PREF, on);
  }
}

const KEY = Symbol('indicator');

export function provideIndicator(deps: IndicatorDeps): IndicatorController {
  return setContext(KEY, new IndicatorController(deps));
}

export function indicatorController(): IndicatorController | null {
  return getContext<IndicatorController | undefined>(KEY) ?? null;
}

// Where the workspace gets its vault engine: the core's function table,
// compiled to WebAssembly, loaded once per page.
import { loadCore } from './core';
import { createCoreEngine } from './core-engine';
import type { VaultEngine } from './engine';

/** Loads the core and answers the engine that holds the open vault. */
export async function loadEngine(): Promise<VaultEngine> {
  await loadCore();
  return createCoreEngine();
}

// Where the workspace gets its vault engine: the core's function table,
// compiled to WebAssembly, loaded once per page.
import { loadCore } from '../engine/core';
import { createCoreEngine } from '../engine/core-engine';
import type { VaultEngine } from '../engine/engine';

/** Loads the core and answers the engine that holds the open vault. */
export async function loadEngine(): Promise<VaultEngine> {
  await loadCore();
  return createCoreEngine();
}

// The core's WebAssembly, a file of its own beside the page's script. It is
// compiled as it streams in, started as soon as the page's script runs, so
// compiling overlaps loading the rest of the page and reading the vault; the
// core module is instantiated from the compiled module once it is needed.

let compiling: Promise<WebAssembly.Module> | null = null;

/** Decodes a data: address's Base64 (a bundle may carry the file inline). */
function dataBytes(address: string): Uint8Array<ArrayBuffer> {
  const binary = atob(address.slice(address.indexOf(',') + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function compile(): Promise<WebAssembly.Module> {
  const { default: address } = await import('@sarn/core-wasm?url');
  if (address.startsWith('data:')) return WebAssembly.compile(dataBytes(address));
  const fetched = () => fetch(address, { credentials: 'same-origin' });
  if (typeof WebAssembly.compileStreaming === 'function') {
    try {
      return await WebAssembly.compileStreaming(fetched());
    } catch {
      // Served without the WebAssembly type, or no streaming here: compile the bytes.
    }
  }
  const response = await fetched();
  if (!response.ok) throw new Error(`The core could not be loaded (${response.status}).`);
  return WebAssembly.compile(await response.arrayBuffer());
}

/** Starts compiling the core (once); answers the compiled module. */
export function compileCore(): Promise<WebAssembly.Module> {
  if (!compiling) {
    compiling = compile();
    // A failure is reported by whoever loads the core; a later load tries again.
    compiling.catch(() => (compiling = null));
  }
  return compiling;
}

/**
 * The options that make the Emscripten module instantiate the compiled core
 * instead of fetching a file itself, and a promise that fails when that does.
 */
export function instantiateFromCompiled(): { options: Record<string, unknown>; failed: Promise<never> } {
  let fail: (error: unknown) => void = () => {};
  const failed = new Promise<never>((_resolve, reject) => (fail = reject));
  const options = {
    instantiateWasm(
      imports: WebAssembly.Imports,
      receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void,
    ) {
      compileCore()
        .then(async (module) => receive(await WebAssembly.instantiate(module, imports), module))
        .catch(fail);
      return {};
    },
  };
  return { options, failed };
}

// The bridge to the C++ core compiled to WebAssembly.
//
// Every core function takes a JSON array of arguments and answers one JSON
// text: {"ok": value}, {"error": {code, message, field?, hint?}} for a domain
// failure, or {"badCall": message} when the call itself was wrong (unknown
// name, wrong arguments).

/** The parts of the Emscripten module this bridge uses. */
export interface CoreModule {
  _sarn_call(name: number, argsJson: number): number;
  _sarn_free(text: number): void;
  _malloc(size: number): number;
  _free(pointer: number): void;
  UTF8ToString(pointer: number): string;
  stringToUTF8(text: string, pointer: number, maxBytes: number): void;
  lengthBytesUTF8(text: string): number;
}

export interface OpErrorFields {
  code: string;
  message: string;
  field?: string;
  hint?: string;
}

/** A domain failure reported by the core: a short code and one user-facing sentence. */
export class OpError extends Error implements OpErrorFields {
  readonly code: string;
  readonly field?: string;
  readonly hint?: string;

  constructor(fields: OpErrorFields) {
    super(fields.message);
    this.name = 'OpError';
    this.code = fields.code;
    if (fields.field !== undefined) this.field = fields.field;
    if (fields.hint !== undefined) this.hint = fields.hint;
  }
}

export function isOpError(value: unknown): value is OpError {
  return value instanceof OpError;
}

type Reply = { ok: unknown } | { error: OpErrorFields } | { badCall: string };

let module: CoreModule | null = null;
let loading: Promise<CoreModule> | null = null;

/**
 * Loads the WebAssembly core once; later calls return the same promise.
 * `factory` lets tests load the Node build of the same module.
 */
export function loadCore(
  factory: () => Promise<CoreModule> = async () => {
    const { default: createSarnCore } = await import('@sarn/core-module');
    return createSarnCore();
  },
): Promise<CoreModule> {
  if (!loading) {
    loading = factory().then(
      (loaded) => {
        module = loaded;
        return loaded;
      },
      (error: unknown) => {
        loading = null;
        throw error;
      },
    );
  }
  return loading;
}

export function coreLoaded(): boolean {
  return module !== null;
}

/**
 * Copies a string into the module's heap. Arguments can be whole vault
 * documents, so they go to the heap rather than to the small call stack
 * that `ccall` would use for string arguments.
 */
function heapString(core: CoreModule, text: string): number {
  const size = core.lengthBytesUTF8(text) + 1;
  const pointer = core._malloc(size);
  if (!pointer) throw new Error('The core ran out of memory.');
  core.stringToUTF8(text, pointer, size);
  return pointer;
}

/** Calls a core function by name; `loadCore` must have finished first. */
export function callCore<T>(name: string, ...args: unknown[]): T {
  const core = module;
  if (!core) throw new Error(`The core is not loaded yet (calling "${name}").`);
  const namePointer = heapString(core, name);
  let argsPointer = 0;
  let replyText: string;
  try {
    argsPointer = heapString(core, JSON.stringify(args));
    const replyPointer = core._sarn_call(namePointer, argsPointer);
    try {
      replyText = core.UTF8ToString(replyPointer);
    } finally {
      core._sarn_free(replyPointer);
    }
  } finally {
    core._free(namePointer);
    if (argsPointer) core._free(argsPointer);
  }
  const reply = JSON.parse(replyText) as Reply;
  if ('ok' in reply) return reply.ok as T;
  if ('error' in reply) throw new OpError(reply.error);
  if ('badCall' in reply) throw new Error(`Core call "${name}" was refused: ${reply.badCall}`);
  throw new Error(`Core call "${name}" gave an answer of unknown shape.`);
}

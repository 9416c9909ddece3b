// The bridge to the C++ core compiled to WebAssembly.
//
// Every core function takes a JSON array of arguments and answers one JSON
// text: {"ok": value}, {"error": {code, message, field?, hint?}} for a domain
// failure, or {"badCall": message} when the call itself was wrong (unknown
// name, wrong arguments).
import { compileCore, instantiateFromCompiled } from './core-wasm';

/** The parts of the Emscripten module this bridge uses. */
export interface CoreModule {
  _sarn_call(name: number, argsJson: number): number;
  /** Present in newer builds: answers '=' and a text answer as it is, or '!' and the JSON reply. */
  _sarn_call_text?(name: number, argsJson: number): number;
  /** Present in newer builds: sarn_call with a first argument given as the JSON bytes at a pointer. */
  _sarn_call_document?(name: number, text: number, size: number, restJson: number): number;
  /** Present in newer builds: a text the core keeps whole, where it lies (its size written at `size`), or 0. */
  _sarn_kept_text?(name: number, argsJson: number, size: number): number;
  _sarn_free(text: number): void;
  _malloc(size: number): number;
  _free(pointer: number): void;
  UTF8ToString(pointer: number): string;
  stringToUTF8(text: string, pointer: number, maxBytes: number): void;
  lengthBytesUTF8(text: string): number;
  /** The module's memory as bytes (replaced when the memory grows). */
  HEAPU8?: Uint8Array;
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

// The page compiles the core while the rest of it loads (see core-wasm.ts).
if (typeof document !== 'undefined') void compileCore().catch(() => undefined);

let module: CoreModule | null = null;
let loading: Promise<CoreModule> | null = null;

/**
 * Loads the WebAssembly core once; later calls return the same promise.
 * `factory` lets tests load the Node build of the same module.
 */
export function loadCore(
  factory: () => Promise<CoreModule> = async () => {
    const { default: createSarnCore } = await import('@sarn/core-module');
    const { options, failed } = instantiateFromCompiled();
    return Promise.race([createSarnCore(options), failed]);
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
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function heapString(core: CoreModule, text: string): number {
  if (text.length > 4096 && core.HEAPU8) {
    // A large text (a document): the platform's encoder and one copy, instead
    // of measuring and writing it a character at a time. Texts that
    // JSON.stringify wrote hold no lone surrogates, so the bytes are the same.
    const bytes = encoder.encode(text);
    const pointer = core._malloc(bytes.length + 1);
    if (!pointer) throw new Error('The core ran out of memory.');
    const heap = core.HEAPU8; // read after _malloc, which may have grown the memory
    heap.set(bytes, pointer);
    heap[pointer + bytes.length] = 0;
    return pointer;
  }
  const size = core.lengthBytesUTF8(text) + 1;
  const pointer = core._malloc(size);
  if (!pointer) throw new Error('The core ran out of memory.');
  core.stringToUTF8(text, pointer, size);
  return pointer;
}

/** One call through `entry` with the arguments' JSON text; answers the reply text. */
function callWith(core: CoreModule, entry: (name: number, argsJson: number) => number, name: string, argsText: string): string {
  const namePointer = heapString(core, name);
  let argsPointer = 0;
  try {
    argsPointer = heapString(core, argsText);
    const replyPointer = entry.call(core, namePointer, argsPointer);
    try {
      return core.UTF8ToString(replyPointer);
    } finally {
      core._sarn_free(replyPointer);
    }
  } finally {
    core._free(namePointer);
    if (argsPointer) core._free(argsPointer);
  }
}

function loaded(name: string): CoreModule {
  if (!module) throw new Error(`The core is not loaded yet (calling "${name}").`);
  return module;
}

/** A held vault named by reference, as the core reads it in place of its document. */
export interface HeldReference {
  heldRev: number;
}

// Documents read from the vault the core holds open, each with its way to
// answer a reference to that vault (null once the core holds another). Passed
// back to a core function that reads the vault's state from its argument,
// such a document crosses as the reference instead of as megabytes of JSON
// that the core would read and index again. Every other function is given
// the document itself.
const heldDocuments = new WeakMap<object, () => HeldReference | null>();

/** The core functions that read a vault argument as its state, and so take a held reference. */
export const READS_VAULT_STATE: ReadonlySet<string> = new Set([
  'runningEntry',
  'todayTotal',
  'weekSheet',
  'projectName',
  'activeProjects',
  'filteredEntries',
  'paletteSearch',
  'workBalance',
  'workYear',
  'workYearCsv',
  'workVacation',
  'workSetup',
  'workHolidaysPreview',
  'reportGroups',
  'reportTable',
  'summaryCsv',
  'tagList',
  'syncMerge',
  'syncMergeHeld',
]);

/** Marks `document` as the held vault's for as long as `reference` answers one. */
export function referToHeld(document: object, reference: () => HeldReference | null): void {
  heldDocuments.set(document, reference);
}

function argumentsText(name: string, args: unknown[]): string {
  if (!READS_VAULT_STATE.has(name)) return JSON.stringify(args);
  return JSON.stringify(args.map((value) => (value !== null && typeof value === 'object' && heldDocuments.get(value)?.()) || value));
}

/** Calls a core function by name; `loadCore` must have finished first. */
export function callCore<T>(name: string, ...args: unknown[]): T {
  return answerOf<T>(name, callWith(loaded(name), loaded(name)._sarn_call, name, argumentsText(name, args)));
}

/** `callCore` with the arguments already written as one JSON array text. */
export function callCoreArgsText<T>(name: string, argsText: string): T {
  return answerOf<T>(name, callWith(loaded(name), loaded(name)._sarn_call, name, argsText));
}

/**
 * Calls a core function that answers a text (a whole document): the text
 * crosses as it is instead of as a JSON string. Older builds answer through
 * `callCore`.
 */
export function callCoreText(name: string, ...args: unknown[]): string {
  const core = loaded(name);
  if (!core._sarn_call_text) return callCore<string>(name, ...args);
  const reply = callWith(core, core._sarn_call_text, name, argumentsText(name, args));
  if (reply.startsWith('=')) return reply.slice(1);
  return answerOf<string>(name, reply.slice(1));
}

function lendKeptText<T>(
  core: CoreModule,
  name: string,
  args: unknown[],
  use: (bytes: Uint8Array) => T,
): { found: true; value: T } | { found: false } {
  const namePointer = heapString(core, name);
  let argsPointer = 0;
  let sizePointer = 0;
  try {
    argsPointer = heapString(core, argumentsText(name, args));
    sizePointer = core._malloc(4);
    const text = core._sarn_kept_text!(namePointer, argsPointer, sizePointer);
    if (!text) return { found: false };
    const heap = core.HEAPU8!;
    const size = new DataView(heap.buffer).getUint32(sizePointer, true);
    return { found: true, value: use(heap.subarray(text, text + size)) };
  } finally {
    core._free(namePointer);
    if (argsPointer) core._free(argsPointer);
    if (sizePointer) core._free(sizePointer);
  }
}

/**
 * Calls a core function that answers a text and lends that text's UTF-8
 * bytes, where they lie in the core's memory, to `use`; they are released
 * when `use` returns, so it must copy what it keeps (Web Crypto copies its
 * input when called). Older builds lend an encoded copy.
 */
export function lendCoreText<T>(name: string, args: unknown[], use: (bytes: Uint8Array) => T): T {
  const core = loaded(name);
  if (!core._sarn_call_text || !core.HEAPU8) return use(encoder.encode(callCore<string>(name, ...args)));
  if (core._sarn_kept_text) {
    // A text the core keeps (a prepared document) is lent where it lies, not copied.
    const lent = lendKeptText(core, name, args, use);
    if (lent.found) return lent.value;
  }
  const namePointer = heapString(core, name);
  let argsPointer = 0;
  try {
    argsPointer = heapString(core, argumentsText(name, args));
    const replyPointer = core._sarn_call_text(namePointer, argsPointer);
    try {
      const heap = core.HEAPU8;
      const end = heap.indexOf(0, replyPointer);
      if (heap[replyPointer] !== 0x3d /* '=' */) {
        answerOf<unknown>(name, core.UTF8ToString(replyPointer + 1));
        throw new Error(`Core call "${name}" answered no text.`);
      }
      return use(heap.subarray(replyPointer + 1, end));
    } finally {
      core._sarn_free(replyPointer);
    }
  } finally {
    core._free(namePointer);
    if (argsPointer) core._free(argsPointer);
  }
}

/**
 * Calls a core function whose first argument is the JSON text in `bytes`
 * (UTF-8): the bytes are copied into the core's memory and read there, never
 * decoded into a string. `rest` are the further arguments.
 */
export function callCoreWithDocument<T>(name: string, bytes: Uint8Array, ...rest: unknown[]): T {
  const core = loaded(name);
  if (!core._sarn_call_document || !core.HEAPU8) {
    return callCoreArgsText<T>(name, `[${decoder.decode(bytes)}${rest.map((value) => `,${JSON.stringify(value)}`).join('')}]`);
  }
  const namePointer = heapString(core, name);
  let textPointer = 0;
  let restPointer = 0;
  try {
    textPointer = core._malloc(bytes.length + 1);
    if (!textPointer) throw new Error('The core ran out of memory.');
    core.HEAPU8.set(bytes, textPointer); // read after _malloc, which may have grown the memory
    restPointer = heapString(core, JSON.stringify(rest));
    const replyPointer = core._sarn_call_document(namePointer, textPointer, bytes.length, restPointer);
    try {
      return answerOf<T>(name, core.UTF8ToString(replyPointer));
    } finally {
      core._sarn_free(replyPointer);
    }
  } finally {
    core._free(namePointer);
    if (textPointer) core._free(textPointer);
    if (restPointer) core._free(restPointer);
  }
}

function answerOf<T>(name: string, replyText: string): T {
  const reply = JSON.parse(replyText) as Reply;
  if ('ok' in reply) return reply.ok as T;
  if ('error' in reply) throw new OpError(reply.error);
  if ('badCall' in reply) throw new Error(`Core call "${name}" was refused: ${reply.badCall}`);
  throw new Error(`Core call "${name}" gave an answer of unknown shape.`);
}

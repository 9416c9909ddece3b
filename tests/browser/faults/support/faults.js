// Runs before the app's own scripts (an init script): wraps the platform
// calls one save makes, so a test can make exactly one step of the next save
// fail. Nothing in the app knows about it. `window.__faults.arm(step, kind)`
// arms one fault; it fires once, on the next save, and `fired` says whether
// it did.
//
// Steps: prepare (the core's prepare call), seal (Web Crypto), read (the
// compare-and-swap's first get inside the write transaction: the mark of
// "current", or "current" itself), put (the put of "current"),
// complete (the end of the write transaction and the core's adopt after it).
// Kinds: throw (the call throws), abort (the work is aborted), quota (the
// call fails the way storage or memory running out fails). Armed with
// `{ every: true }`, the fault fires on every save from then on (a disk that
// stays full).
(() => {
  const state = { step: null, kind: null, fired: false, every: false };
  const faults = {
    arm(step, kind, { every = false } = {}) {
      Object.assign(state, { step, kind, fired: false, every });
    },
    get fired() {
      return state.fired;
    },
  };
  Object.defineProperty(window, '__faults', { value: faults });
  const take = (step) => {
    if (state.step !== step || (state.fired && !state.every)) return null;
    state.fired = true;
    return state.kind;
  };
  const quotaError = () => new DOMException('The quota has been exceeded.', 'QuotaExceededError');

  // The core: every two-argument export may be the function table's entry
  // point (export names are minified); it is the one whose first argument
  // names a core function.
  // Preparing is one call, or two where the core hands the prepared text over
  // as it is (the fault lands on the first).
  const names = { sessionPrepare: 'prepare', sessionPrepareHeld: 'prepare', sessionAdopt: 'complete' };
  const wrapExports = (exports) => {
    const memory = Object.values(exports).find((value) => value instanceof WebAssembly.Memory);
    const nameAt = (pointer) => {
      const bytes = new Uint8Array(memory.buffer);
      if (!Number.isInteger(pointer) || pointer <= 0 || pointer >= bytes.length) return null;
      let end = pointer;
      while (end < bytes.length && end - pointer < 32 && bytes[end] !== 0) end += 1;
      return bytes[end] === 0 ? new TextDecoder().decode(bytes.subarray(pointer, end)) : null;
    };
    const wrapped = {};
    for (const [key, value] of Object.entries(exports)) {
      if (typeof value !== 'function' || value.length !== 2) {
        wrapped[key] = value;
        continue;
      }
      wrapped[key] = function (...args) {
        const step = state.step && (!state.fired || state.every) ? names[nameAt(args[0])] : undefined;
        const kind = step ? take(step) : null;
        if (kind === 'throw') throw new Error('The core failed.');
        if (kind === 'quota') throw new RangeError('WebAssembly.Memory.grow(): Maximum memory size exceeded');
        const answer = value.apply(this, args);
        // A trap after the core did its work: the answer never reaches the caller.
        if (kind === 'abort') throw new WebAssembly.RuntimeError('unreachable');
        return answer;
      };
    }
    return wrapped;
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async function (...args) {
    const answer = await instantiate.apply(this, args);
    // From a compiled module (the page compiles the core while it loads).
    if (answer instanceof WebAssembly.Instance) return { exports: wrapExports(answer.exports) };
    return { module: answer.module, instance: { exports: wrapExports(answer.instance.exports) } };
  };
  WebAssembly.instantiateStreaming = undefined;

  // Sealing.
  const subtle = crypto.subtle;
  const encrypt = subtle.encrypt;
  subtle.encrypt = function (...args) {
    const kind = take('seal');
    if (kind === 'throw') throw new TypeError('Failed to execute encrypt.');
    if (kind === 'abort') return Promise.reject(new DOMException('The operation was aborted.', 'AbortError'));
    return encrypt.apply(this, args);
  };
  const getRandomValues = crypto.getRandomValues;
  crypto.getRandomValues = function (array) {
    // Sealing draws the 12-byte vector right before encrypting.
    if (array?.length === 12 && state.step === 'seal' && state.kind === 'quota' && take('seal')) throw quotaError();
    return getRandomValues.call(this, array);
  };

  // Storage. A failing request is a real one: add() over the key that exists
  // fails with an error event, which the transaction sees as any request error.
  const proto = IDBObjectStore.prototype;
  const { get, put } = proto;
  const failingRequest = (store, key) => store.add('', key);
  proto.get = function (key) {
    const compared = key === 'current' || key === 'current-mark';
    const kind = compared && this.transaction.mode === 'readwrite' ? take('read') : null;
    if (kind === 'throw') throw new DOMException('The transaction is not active.', 'TransactionInactiveError');
    if (kind === 'abort') this.transaction.abort();
    if (kind === 'quota') return failingRequest(this, key);
    return get.call(this, key);
  };
  proto.put = function (value, key) {
    let kind = key === 'current' ? take('put') : null;
    if (key === 'current' && !kind && take('complete')) kind = `complete-${state.kind}`;
    if (kind === 'throw') throw quotaError();
    // Work on an aborted transaction throws, as it would after any abort.
    if (kind === 'abort') this.transaction.abort();
    if (kind === 'quota') return failingRequest(this, key);
    const request = put.call(this, value, key);
    if (kind === 'complete-abort') {
      // Every request succeeded; the transaction still never commits.
      request.addEventListener('success', () => this.transaction.abort());
    } else if (kind === 'complete-quota') {
      // The last request of the transaction fails after the put succeeded.
      request.addEventListener('success', () => failingRequest(this, key));
    } else if (kind === 'complete-throw') {
      // The transaction completes; the core's adopt after it fails.
      Object.assign(state, { step: 'complete', kind: 'throw', fired: false });
    }
    return request;
  };
})();

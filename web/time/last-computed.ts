// Remembers the last answer of a computation of (document, parameters): it is
// computed again only when the document (or the state version standing for
// it) is another one or the parameters differ in value, however often it is
// asked for.

export function lastComputed<D, P, R>(compute: (doc: D, params: P) => R): (doc: D, params: P) => R {
  let last: { doc: D; key: string; value: R } | null = null;
  return (doc, params) => {
    const key = JSON.stringify(params);
    if (last && last.doc === doc && last.key === key) return last.value;
    const value = compute(doc, params);
    last = { doc, key, value };
    return value;
  };
}

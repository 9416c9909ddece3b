// Base64 without the platform's native codec (Node has none), as on web
// views that lack it; the browser tests cover the native path.
import { describe, expect, it } from 'vitest';
import { fromBase64, toBase64 } from './envelope';

describe('Base64 fallback', () => {
  it('round-trips every length around the chunk size and matches the standard encoding', () => {
    for (const length of [0, 1, 2, 3, 4, 16, 0x7fff, 0x8000, 0x8001, 100_000]) {
      const bytes = Uint8Array.from({ length }, (_v, i) => (i * 7919) & 0xff);
      const text = toBase64(bytes);
      expect(text).toBe(Buffer.from(bytes).toString('base64'));
      // Compared as buffers: an element-by-element deep compare of 100 000 bytes takes seconds.
      if (length > 0) expect(Buffer.from(fromBase64(text)).equals(Buffer.from(bytes))).toBe(true);
    }
  });

  it.each(['', 'AA-A', 'AAAA AAAA', 'A', 'AAA===', '=AAA', 'AB==', 'AAB=', 'AA'])('refuses %j', (text) => {
    expect(() => fromBase64(text)).toThrow('Invalid encrypted vault');
  });
});

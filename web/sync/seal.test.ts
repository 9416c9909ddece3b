import { describe, expect, it } from 'vitest';
import {
  FRAME_BLOCK,
  completeFrames,
  newFolderKey,
  openFolderKey,
  openFrames,
  padFrame,
  readKeyFile,
  sealFrame,
  sealMessages,
  unpadFrame,
  unsealFrame,
} from './seal';

const PASSPHRASE = 'correct horse battery staple';

describe('the folder key', () => {
  it('opens with the passphrase it was made with and refuses any other', async () => {
    const made = await newFolderKey(PASSPHRASE);
    const opened = await openFolderKey(PASSPHRASE, made.file);
    const line = await sealFrame(made.key, 'sarn-sync-log 1\n', 'deva', 'log-1');
    expect(await unsealFrame(opened.key, line.trimEnd(), 'deva', 'log-1')).toBe('sarn-sync-log 1\n');
    for (const wrong of ['correct horse battery stapler', '']) {
      await expect(openFolderKey(wrong, made.file)).rejects.toThrow(sealMessages.wrongPassphrase);
    }
  }, 20000);

  it('follows the vault passphrase rule for a new folder', async () => {
    await expect(newFolderKey('too short')).rejects.toThrow('Use a passphrase of 14–1024 characters');
  });

  it('names the format of a newer folder and refuses files it did not write', () => {
    const file = (fields: Record<string, unknown>) =>
      JSON.stringify({ format: 1, kdf: 'PBKDF2-SHA256', iterations: 600000, salt: 's', check: 'c', ...fields });
    const cases: [string, string][] = [
      [file({ format: 2 }), sealMessages.newerFolder(2)],
      [file({ iterations: 1000 }), sealMessages.notAFolder],
      [file({ salt: 5 }), sealMessages.notAFolder],
      ['{"format":', sealMessages.notAFolder],
      ['null', sealMessages.notAFolder],
    ];
    for (const [text, message] of cases) expect(() => readKeyFile(text)).toThrow(message);
    expect(sealMessages.newerFolder(2)).toContain('format 2');
  });
});

describe('frames', () => {
  it('pads every frame to whole blocks, so sizes tell only how many were written', () => {
    const sizes = ['', 'a', 'x'.repeat(FRAME_BLOCK - 4), 'x'.repeat(FRAME_BLOCK - 3), 'é€😀'].map((t) => padFrame(t).length);
    expect(sizes).toEqual([FRAME_BLOCK, FRAME_BLOCK, FRAME_BLOCK, 2 * FRAME_BLOCK, FRAME_BLOCK]);
    for (const text of ['', 'line\n', 'é€😀\n'.repeat(100)]) expect(unpadFrame(padFrame(text))).toBe(text);
    const lying = padFrame('abc');
    new DataView(lying.buffer).setUint32(0, FRAME_BLOCK);
    expect(() => unpadFrame(lying)).toThrow(sealMessages.damaged);
  });

  it('opens only where it was written, and not once changed', async () => {
    const { key } = await newFolderKey(PASSPHRASE);
    const line = (await sealFrame(key, 'change\n', 'deva', 'log-1')).trimEnd();
    const flipped = (line[20] === 'A' ? 'B' : 'A');
    const cases: [string, string, string][] = [
      [line, 'devb', 'log-1'],
      [line, 'deva', 'log-2'],
      [line.slice(0, 20) + flipped + line.slice(21), 'deva', 'log-1'],
      [line.slice(0, -8), 'deva', 'log-1'],
      ['not base64!', 'deva', 'log-1'],
    ];
    for (const [text, device, file] of cases) {
      await expect(unsealFrame(key, text, device, file)).rejects.toThrow();
    }
  }, 20000);

  it('takes complete lines only and leaves a line still being written', () => {
    const cases: [string, string[], number][] = [
      ['', [], 0],
      ['abc', [], 0],
      ['abc\n', ['abc'], 4],
      ['abc\nde', ['abc'], 4],
      ['abc\nde\n', ['abc', 'de'], 7],
    ];
    for (const [text, lines, used] of cases) expect(completeFrames(text)).toEqual({ lines, used });
  });
});

// A sync tool or a disk may hand over any damage: bytes changed, lost or
// added, a file cut short, lines doubled or swapped. Whatever it is, a read
// never throws, never opens a text that was not written, opens every line
// that came through whole, and takes only complete lines.
describe('a damaged log', () => {
  /** A small seeded generator, so a failing case can be run again by its seed. */
  function random(seed: number): (n: number) => number {
    let a = seed >>> 0;
    return (n) => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return (((t ^ (t >>> 14)) >>> 0) % n);
    };
  }

  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n é';
  const damages: ((text: string, pick: (n: number) => number) => string)[] = [
    // one character changed
    (t, pick) => {
      const at = pick(t.length);
      return t.slice(0, at) + ALPHABET[pick(ALPHABET.length)] + t.slice(at + 1);
    },
    // a run lost
    (t, pick) => {
      const at = pick(t.length);
      return t.slice(0, at) + t.slice(at + 1 + pick(40));
    },
    // characters added
    (t, pick) => {
      const at = pick(t.length + 1);
      let extra = '';
      for (let i = pick(6); i >= 0; i -= 1) extra += ALPHABET[pick(ALPHABET.length)];
      return t.slice(0, at) + extra + t.slice(at);
    },
    // cut short
    (t, pick) => t.slice(0, pick(t.length)),
    // a line doubled, or two lines swapped
    (t, pick) => {
      const lines = t.split('\n');
      const i = pick(lines.length);
      const j = pick(lines.length);
      if (pick(2) === 0) lines.splice(i, 0, lines[j]!);
      else [lines[i], lines[j]] = [lines[j]!, lines[i]!];
      return lines.join('\n');
    },
  ];

  it('opens only what was written, and every line that came through whole', async () => {
    const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const written = ['sarn-sync-log 1\n', ...Array.from({ length: 7 }, (_, i) => `${'0'.repeat(8)} {"change":${i}}\n`.repeat(1 + (i % 3) * 40))];
    const lines: string[] = [];
    for (const text of written) lines.push(await sealFrame(key, text, 'deva', 'log-1'));
    const whole = lines.join('');
    for (let seed = 1; seed <= 300; seed += 1) {
      const pick = random(seed);
      let text = whole;
      for (let n = 1 + pick(3); n > 0; n -= 1) text = damages[pick(damages.length)]!(text, pick);
      const read = await openFrames(key, text, 'deva', 'log-1');
      const complete = text.slice(0, text.lastIndexOf('\n') + 1);
      const context = `seed ${seed}`;
      expect(read.used, context).toBe(complete.length);
      for (const opened of read.texts) expect(written, context).toContain(opened);
      const intact = complete.split('\n').filter((line) => lines.includes(`${line}\n`));
      expect(read.texts.length, context).toBeGreaterThanOrEqual(intact.length);
      expect(read.texts.length + read.damaged.length, context).toBe(complete === '' ? 0 : complete.split('\n').length - 1);
      // What was read is read again the same from where it stopped: a later read starts there.
      const rest = await openFrames(key, text.slice(read.used), 'deva', 'log-1');
      expect(rest.texts, context).toEqual([]);
    }
  }, 60000);
});

import { describe, expect, it } from 'vitest';
import {
  FRAME_BLOCK,
  completeFrames,
  newFolderKey,
  openFolderKey,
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

// Sealing the sync folder's files. Everything a device writes there is AES-GCM
// under one key that every computer derives from the sync passphrase
// (PBKDF2-SHA256, 600000 iterations) and the salt kept in the folder's shared
// file. A log is a run of sealed frames, one line of Base64 each, so a device
// appends to its log without rewriting it, and a reader takes every complete
// line. Each frame is padded to a multiple of FRAME_BLOCK bytes, so a file's
// size tells little more than how many changes were written; a frame is bound
// to the device and file it was written for, so it cannot be moved elsewhere.
import {
  ITERATIONS,
  KDF,
  SALT_BYTES,
  checkNewPassphrase,
  deriveVaultKey,
  fromBase64,
  toBase64,
} from '../store/envelope';

export const SYNC_FORMAT = 1;
export const FRAME_BLOCK = 256;
const IV_BYTES = 12;
const CHECK_TEXT = 'sarn-sync-check';
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

export const sealMessages = {
  wrongPassphrase: 'This passphrase does not open the sync folder. Type the sync passphrase used on your other computers.',
  notAFolder: 'This folder’s sync file is not one Sarn Time wrote',
  newerFolder: (format: number) =>
    `This sync folder was set up in format ${format}, which this version of Sarn Time cannot read (it reads format ${SYNC_FORMAT}). Update Sarn Time on this computer.`,
  damaged: 'A sealed part of the file is damaged',
} as const;

/** The folder's shared file: the salt and a sealed check of the passphrase. */
export interface FolderKeyFile {
  format: number;
  kdf: typeof KDF;
  iterations: typeof ITERATIONS;
  salt: string;
  check: string;
}

export interface FolderKey {
  key: CryptoKey;
  salt: string;
}

/** Where a frame belongs: bound into it as additional data. */
export function frameData(device: string, file: string): Uint8Array<ArrayBuffer> {
  return encoder.encode(`sarn-sync-frame-v1:${device}:${file}`);
}

const CHECK_DATA = encoder.encode('sarn-sync-key-v1');

async function seal(key: CryptoKey, plain: Uint8Array<ArrayBuffer>, data: Uint8Array<ArrayBuffer>): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: data }, key, plain));
  const out = new Uint8Array(IV_BYTES + sealed.length);
  out.set(iv, 0);
  out.set(sealed, IV_BYTES);
  return toBase64(out);
}

async function unseal(key: CryptoKey, text: string, data: Uint8Array<ArrayBuffer>): Promise<Uint8Array> {
  const bytes = fromBase64(text);
  if (bytes.length <= IV_BYTES) throw new Error(sealMessages.damaged);
  try {
    return new Uint8Array(
      await crypto.subtle.decrypt(
        { name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES), additionalData: data },
        key,
        bytes.subarray(IV_BYTES),
      ),
    );
  } catch {
    throw new Error(sealMessages.damaged);
  }
}

/**
 * The folder's key from the passphrase, extractable so that its bytes can be
 * kept sealed with the vault; the key used is imported again without them.
 */
async function deriveFolderKey(passphrase: string, salt: string): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', encoder.encode(passphrase), 'PBKDF2', false, ['deriveKey']);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', salt: fromBase64(salt) as Uint8Array<ArrayBuffer>, iterations: ITERATIONS, hash: 'SHA-256' },
    material,
    { name: 'AES-GCM', length: 256 },
    true,
    ['encrypt', 'decrypt'],
  );
}

/** A key's raw bytes (as base64), to keep sealed. */
export async function folderKeyBytes(key: CryptoKey): Promise<string> {
  return toBase64(new Uint8Array(await crypto.subtle.exportKey('raw', key)));
}

/** The key from its kept bytes, without a way to read them back. */
export function importFolderKey(bytes: string): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', fromBase64(bytes) as Uint8Array<ArrayBuffer>, 'AES-GCM', false, ['encrypt', 'decrypt']);
}

/** Starts a folder: checks the passphrase rule, draws the salt, answers the key and the shared file's text. */
export async function newFolderKey(passphrase: string): Promise<FolderKey & { file: string }> {
  checkNewPassphrase(passphrase);
  const salt = toBase64(crypto.getRandomValues(new Uint8Array(SALT_BYTES)));
  const key = await deriveFolderKey(passphrase, salt);
  const check = await seal(key, encoder.encode(CHECK_TEXT), CHECK_DATA);
  const file: FolderKeyFile = { format: SYNC_FORMAT, kdf: KDF, iterations: ITERATIONS, salt, check };
  return { key, salt, file: JSON.stringify(file) };
}

/** Reads the shared file's text; throws the message to show when it is not one this version reads. */
export function readKeyFile(text: string): FolderKeyFile {
  let file: Partial<FolderKeyFile>;
  try {
    file = JSON.parse(text) as Partial<FolderKeyFile>;
  } catch {
    throw new Error(sealMessages.notAFolder);
  }
  if (file === null || typeof file !== 'object' || typeof file.format !== 'number') throw new Error(sealMessages.notAFolder);
  if (file.format > SYNC_FORMAT) throw new Error(sealMessages.newerFolder(file.format));
  if (file.format !== SYNC_FORMAT || file.kdf !== KDF || file.iterations !== ITERATIONS) throw new Error(sealMessages.notAFolder);
  if (typeof file.salt !== 'string' || typeof file.check !== 'string') throw new Error(sealMessages.notAFolder);
  return file as FolderKeyFile;
}

/** Opens a folder with a passphrase; a wrong one is refused before anything is read. */
export async function openFolderKey(passphrase: string, text: string): Promise<FolderKey> {
  const file = readKeyFile(text);
  if (passphrase.length === 0) throw new Error(sealMessages.wrongPassphrase);
  let key: CryptoKey;
  try {
    key = await deriveFolderKey(passphrase, file.salt);
  } catch {
    throw new Error(sealMessages.notAFolder);
  }
  try {
    const check = await unseal(key, file.check, CHECK_DATA);
    if (new TextDecoder().decode(check) !== CHECK_TEXT) throw new Error();
  } catch {
    throw new Error(sealMessages.wrongPassphrase);
  }
  return { key, salt: file.salt };
}

/** The padded plain bytes of a frame: the text's length (4 bytes), the text, zeros. */
export function padFrame(text: string): Uint8Array<ArrayBuffer> {
  const body = encoder.encode(text);
  const size = Math.ceil((4 + body.length) / FRAME_BLOCK) * FRAME_BLOCK;
  const out = new Uint8Array(size);
  new DataView(out.buffer).setUint32(0, body.length);
  out.set(body, 4);
  return out;
}

export function unpadFrame(bytes: Uint8Array): string {
  if (bytes.length < 4 || bytes.length % FRAME_BLOCK !== 0) throw new Error(sealMessages.damaged);
  const length = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0);
  if (length > bytes.length - 4) throw new Error(sealMessages.damaged);
  try {
    return decoder.decode(bytes.subarray(4, 4 + length));
  } catch {
    throw new Error(sealMessages.damaged);
  }
}

/** One sealed frame of `text`, as the line to write (with its line end). */
export async function sealFrame(key: CryptoKey, text: string, device: string, file: string): Promise<string> {
  return `${await seal(key, padFrame(text), frameData(device, file))}\n`;
}

/** The text of one sealed frame's line (without its line end). */
export async function unsealFrame(key: CryptoKey, line: string, device: string, file: string): Promise<string> {
  return unpadFrame(await unseal(key, line, frameData(device, file)));
}

/**
 * The complete frames of what was read (ASCII: Base64 lines), and how many
 * characters they take; a last line without its line end is still being
 * written or copied, and is left for a later read.
 */
export function completeFrames(text: string): { lines: string[]; used: number } {
  const end = text.lastIndexOf('\n');
  if (end < 0) return { lines: [], used: 0 };
  return { lines: text.slice(0, end).split('\n'), used: end + 1 };
}

/**
 * Opens the complete frames of what was read: their texts in order, the
 * characters they take, and the line numbers (from 1, counted from where the
 * read began) of the lines that did not open, which are never taken.
 */
export async function openFrames(
  key: CryptoKey,
  text: string,
  device: string,
  file: string,
): Promise<{ texts: string[]; used: number; damaged: number[] }> {
  const { lines, used } = completeFrames(text);
  const texts: string[] = [];
  const damaged: number[] = [];
  for (const [i, line] of lines.entries()) {
    try {
      texts.push(await unsealFrame(key, line, device, file));
    } catch {
      damaged.push(i + 1);
    }
  }
  return { texts, used, damaged };
}

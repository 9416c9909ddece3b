// The sealed vault: the vault document encrypted with AES-GCM under a key
// derived with PBKDF2-SHA256, written as a small JSON envelope. Every backup
// file is this envelope as text; the stored vault holds the same fields with
// the ciphertext as bytes (vaults stored before hold the text).
import type { DocumentBytes, DocumentRules } from '../engine/engine';
import type { VaultDocument } from '../engine/types';

export const ENVELOPE_VERSION = 1;
export const KDF = 'PBKDF2-SHA256';
export const ITERATIONS = 600000;
export const SALT_BYTES = 16;
export const IV_BYTES = 12;
export const TAG_BYTES = 16;
export const MAX_DOCUMENT_BYTES = 5242880;
export const MAX_ENVELOPE_CHARS = 8388608;
export const PASSPHRASE_MIN = 14;
export const PASSPHRASE_MAX = 1024;

/**
 * The fixed start of the additional authenticated data: the application
 * family and the envelope format version. It is part of the format: every
 * vault and backup ever written is bound to it, so it never changes.
 */
export const ENVELOPE_AAD_LABEL = 'velto-vault-envelope-v1:';

export const sealMessages = {
  passphraseRule: 'Use a passphrase of 14–1024 characters',
  tooLong: 'Backup exceeds 8 MB',
  unsupported: 'Unsupported backup for this app',
  fields: 'Unexpected backup fields',
  invalid: 'Invalid encrypted vault',
  full: 'Vault is full. Export a backup before removing items.',
} as const;

/** A wrong key, or a ciphertext, vector, salt or kind that was changed. */
export class UnsealError extends Error {
  constructor() {
    super('The vault could not be decrypted with this key');
    this.name = 'UnsealError';
  }
}

export interface Envelope {
  version: 1;
  app: string;
  kdf: typeof KDF;
  iterations: typeof ITERATIONS;
  salt: string;
  iv: string;
  ciphertext: string;
}

/** The envelope as it is stored: the same fields, the ciphertext as bytes. */
export interface StoredEnvelope extends Omit<Envelope, 'ciphertext'> {
  ciphertext: Uint8Array;
}

/** A sealed vault in either form. */
export type AnyEnvelope = Envelope | StoredEnvelope;

export interface PassphraseKey {
  key: CryptoKey;
  salt: string;
}

const ENVELOPE_KEYS = ['app', 'ciphertext', 'iterations', 'iv', 'kdf', 'salt', 'version'];
const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;
const encoder = new TextEncoder();

// The platform's own Base64 where it has it (much faster on megabyte texts).
type NativeBase64 = {
  toBase64?: (this: Uint8Array) => string;
};
type NativeFromBase64 = {
  fromBase64?: (text: string, options?: { lastChunkHandling?: 'strict' }) => Uint8Array<ArrayBuffer>;
};

export function toBase64(bytes: Uint8Array): string {
  const native = (bytes as unknown as NativeBase64).toBase64;
  if (native) return native.call(bytes);
  const parts: string[] = [];
  const chunk = 0x8000;
  for (let at = 0; at < bytes.length; at += chunk) {
    parts.push(String.fromCharCode(...bytes.subarray(at, at + chunk)));
  }
  return btoa(parts.join(''));
}

/**
 * Decodes standard Base64 as this app writes it; throws "Invalid encrypted
 * vault" for anything else. Only the canonical form is accepted: a last
 * character with bits the decoding drops would let a changed file open as if
 * it were the file that was written.
 */
export function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  if (!BASE64.test(text)) throw new Error(sealMessages.invalid);
  const native = (Uint8Array as unknown as NativeFromBase64).fromBase64;
  if (native) {
    try {
      return native(text, { lastChunkHandling: 'strict' });
    } catch {
      throw new Error(sealMessages.invalid);
    }
  }
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    throw new Error(sealMessages.invalid);
  }
  if (text.length % 4 !== 0 || btoa(binary) !== text) throw new Error(sealMessages.invalid);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function randomBytes(count: number): Uint8Array<ArrayBuffer> {
  return crypto.getRandomValues(new Uint8Array(count));
}

/** The additional data that binds the product kind and the salt to the ciphertext. */
export function additionalData(app: string, salt: string): Uint8Array<ArrayBuffer> {
  return encoder.encode(`${ENVELOPE_AAD_LABEL}${app}:${KDF}:${ITERATIONS}:${salt}`);
}

/** The rule for every new passphrase. */
export function checkNewPassphrase(passphrase: string): void {
  if (passphrase.length < PASSPHRASE_MIN || passphrase.length > PASSPHRASE_MAX) {
    throw new Error(sealMessages.passphraseRule);
  }
}

export async function deriveVaultKey(passphrase: string, salt: string): Promise<CryptoKey> {
  const saltBytes = fromBase64(salt);
  if (saltBytes.length !== SALT_BYTES) throw new Error(sealMessages.invalid);
  const material = await crypto.subtle.importKey('raw', encoder.encode(passphrase), 'PBKDF2', false, [
    'deriveKey',
  ]);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', salt: saltBytes, iterations: ITERATIONS, hash: 'SHA-256' },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** Checks the passphrase rule, draws a new salt and derives its key. */
export async function newPassphraseKey(passphrase: string): Promise<PassphraseKey> {
  checkNewPassphrase(passphrase);
  const salt = toBase64(randomBytes(SALT_BYTES));
  return { key: await deriveVaultKey(passphrase, salt), salt };
}

/**
 * Seals a document's UTF-8 JSON text (already validated by the core). Web
 * Crypto copies the bytes before this returns, so they may be a view that is
 * released right after the call.
 */
export function sealBytes(plain: Uint8Array, key: CryptoKey, salt: string, kind: string): Promise<StoredEnvelope> {
  if (plain.length > MAX_DOCUMENT_BYTES) return Promise.reject(new Error(sealMessages.full));
  const iv = randomBytes(IV_BYTES);
  const sealing = crypto.subtle.encrypt(
    { name: 'AES-GCM', iv, additionalData: additionalData(kind, salt) },
    key,
    plain as Uint8Array<ArrayBuffer>,
  );
  return sealing.then((sealed) => ({
    version: ENVELOPE_VERSION,
    app: kind,
    kdf: KDF,
    iterations: ITERATIONS,
    salt,
    iv: toBase64(iv),
    ciphertext: new Uint8Array(sealed),
  }));
}

/** Seals a prepared document where its bytes lie. */
export function sealDocument(document: DocumentBytes, key: CryptoKey, salt: string, kind: string): Promise<StoredEnvelope> {
  return document.lend((bytes) => sealBytes(bytes, key, salt, kind));
}

/** Seals a document's JSON text into the text envelope. */
export async function sealText(text: string, key: CryptoKey, salt: string, kind: string): Promise<Envelope> {
  return textEnvelope(await sealBytes(encoder.encode(text), key, salt, kind));
}

export async function sealVault(
  document: VaultDocument,
  key: CryptoKey,
  salt: string,
  kind: string,
  rules: Pick<DocumentRules, 'checkDocument'>,
): Promise<StoredEnvelope> {
  rules.checkDocument(document, kind);
  return sealBytes(encoder.encode(JSON.stringify(document)), key, salt, kind);
}

/** The text form of an envelope (the ciphertext in Base64). */
export function textEnvelope(envelope: AnyEnvelope): Envelope {
  const { ciphertext } = envelope;
  return { ...envelope, ciphertext: typeof ciphertext === 'string' ? ciphertext : toBase64(ciphertext) };
}

/** The stored form of an envelope (the ciphertext as bytes). */
export function storedEnvelope(envelope: AnyEnvelope): StoredEnvelope {
  const { ciphertext } = envelope;
  return { ...envelope, ciphertext: typeof ciphertext === 'string' ? fromBase64(ciphertext) : ciphertext };
}

/** The sealed text: the envelope's JSON, fields in their fixed order. */
export function envelopeText(envelope: AnyEnvelope): string {
  const { version, app, kdf, iterations, salt, iv, ciphertext } = textEnvelope(envelope);
  return JSON.stringify({ version, app, kdf, iterations, salt, iv, ciphertext });
}

/** Reads a stored vault or a backup file; the first failing check decides. */
export function parseEnvelope(text: string, kind: string): Envelope {
  if (text.length > MAX_ENVELOPE_CHARS) throw new Error(sealMessages.tooLong);
  const fits = (part: unknown) => typeof part === 'string' && BASE64.test(part) && fromBase64(part).length >= TAG_BYTES;
  return checkedEnvelope(JSON.parse(text), kind, fits) as Envelope;
}

/**
 * Reads the stored vault in either form: the envelope's text, or its fields
 * with the ciphertext as bytes. The checks and their order are the text's.
 */
export function readStoredEnvelope(value: unknown, kind: string): AnyEnvelope {
  if (typeof value === 'string') return parseEnvelope(value, kind);
  return checkedEnvelope(value, kind, (part) => part instanceof Uint8Array && part.length >= TAG_BYTES);
}

function checkedEnvelope(value: unknown, kind: string, ciphertextFits: (part: unknown) => boolean): AnyEnvelope {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new Error(sealMessages.unsupported);
  }
  const fields = value as Record<string, unknown>;
  if (
    fields.version !== ENVELOPE_VERSION ||
    fields.app !== kind ||
    fields.kdf !== KDF ||
    fields.iterations !== ITERATIONS
  ) {
    throw new Error(sealMessages.unsupported);
  }
  const keys = Object.keys(fields).sort();
  if (keys.length !== ENVELOPE_KEYS.length || keys.some((key, i) => key !== ENVELOPE_KEYS[i])) {
    throw new Error(sealMessages.fields);
  }
  const { salt, iv, ciphertext } = fields;
  for (const part of [salt, iv]) {
    if (typeof part !== 'string' || !BASE64.test(part)) throw new Error(sealMessages.invalid);
  }
  if (
    fromBase64(salt as string).length !== SALT_BYTES ||
    fromBase64(iv as string).length !== IV_BYTES ||
    !ciphertextFits(ciphertext)
  ) {
    throw new Error(sealMessages.invalid);
  }
  return fields as unknown as AnyEnvelope;
}

/**
 * A decrypted vault before the core has checked it: its UTF-8 JSON text as
 * bytes and that text parsed.
 */
export interface Decrypted {
  bytes: Uint8Array;
  document: VaultDocument;
}

/** Decrypts an envelope and parses its document; the core's check is left to `checkDecrypted`. */
export async function decryptVault(envelope: AnyEnvelope, key: CryptoKey): Promise<Decrypted> {
  let plain: ArrayBuffer;
  const { ciphertext } = envelope;
  try {
    plain = await crypto.subtle.decrypt(
      { name: 'AES-GCM', iv: fromBase64(envelope.iv), additionalData: additionalData(envelope.app, envelope.salt) },
      key,
      (typeof ciphertext === 'string' ? fromBase64(ciphertext) : ciphertext) as Uint8Array<ArrayBuffer>,
    );
  } catch {
    throw new UnsealError();
  }
  const bytes = new Uint8Array(plain);
  // The text lives only while it is parsed; the core reads the bytes.
  return { bytes, document: JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes)) as VaultDocument };
}

/** Whether `key` opens the envelope: decrypts without reading the document. */
export async function opensWith(envelope: AnyEnvelope, key: CryptoKey): Promise<boolean> {
  const { ciphertext } = envelope;
  try {
    await crypto.subtle.decrypt(
      { name: 'AES-GCM', iv: fromBase64(envelope.iv), additionalData: additionalData(envelope.app, envelope.salt) },
      key,
      (typeof ciphertext === 'string' ? fromBase64(ciphertext) : ciphertext) as Uint8Array<ArrayBuffer>,
    );
    return true;
  } catch {
    return false;
  }
}

/** Checks a decrypted document for the envelope's kind; answers the document. */
export function checkDecrypted(
  { bytes, document }: Decrypted,
  app: string,
  rules: Pick<DocumentRules, 'checkDocument' | 'checkDocumentBytes'>,
): VaultDocument {
  if (rules.checkDocumentBytes) rules.checkDocumentBytes(bytes, document, app);
  else rules.checkDocument(document, app);
  return document;
}

/** Opens an envelope: decrypts, parses and checks the document for the envelope's kind. */
export async function unsealVault(
  envelope: AnyEnvelope,
  key: CryptoKey,
  rules: Pick<DocumentRules, 'checkDocument' | 'checkDocumentBytes'>,
): Promise<VaultDocument> {
  return checkDecrypted(await decryptVault(envelope, key), envelope.app, rules);
}

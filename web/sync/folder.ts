// The sync folder as the page reaches it: the desktop host reads and writes the
// folder (the command `sarn_sync`), lets a device write only its own files, and
// says when something in the folder changed.
import type { DesktopHost } from '../workspace/desktop/host';

export const SYNC_COMMAND = 'sarn_sync';
export const SYNC_CHANGED_EVENT = 'sarn-sync-changed';
export const KEY_FILE = 'sarn-sync.json';

export interface FolderFile {
  name: string;
  size: number;
}

export interface FolderListing {
  /** The folder's shared file is there. */
  key: boolean;
  devices: { device: string; files: FolderFile[] }[];
}

export interface SyncFolderAccess {
  /** The desktop's folder dialog: the chosen path, or null when cancelled. */
  choose(): Promise<string | null>;
  /** Starts on `folder` as `device`; answers the folder as found and a first name for this computer. */
  use(folder: string, device: string): Promise<{ folder: string; host: string }>;
  stop(): Promise<void>;
  list(): Promise<FolderListing>;
  /** The text of a device's file from `offset` (the shared file without a device). */
  read(device: string | null, name: string, offset?: number): Promise<{ text: string; size: number }>;
  append(name: string, text: string): Promise<number>;
  /** Writes the new file in full, then puts it in the old one's place. */
  replace(name: string, text: string): Promise<number>;
  remove(name: string): Promise<void>;
  /** Writes the shared file unless there is one; answers whether this call wrote it. */
  create(text: string): Promise<boolean>;
  /** Hears that something in the folder changed; answers the function that stops. */
  onChange(listener: () => void): () => void;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function base64Of(text: string): string {
  const bytes = encoder.encode(text);
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary);
}

function textOfBase64(data: string): string {
  const binary = atob(data);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return decoder.decode(bytes);
}

/** The folder through the desktop host. */
export function hostFolder(host: DesktopHost): SyncFolderAccess {
  const call = <T>(args: Record<string, unknown>) => host.invoke<T>(SYNC_COMMAND, args);
  return {
    choose: async () => (await call<{ folder: string | null }>({ action: 'choose' })).folder,
    use: (folder, device) => call({ action: 'use', folder, device }),
    stop: async () => void (await call({ action: 'stop' })),
    list: () => call({ action: 'list' }),
    read: async (device, name, offset = 0) => {
      const answer = await call<{ data: string; size: number }>({
        action: 'read',
        ...(device ? { device } : {}),
        name,
        offset,
      });
      return { text: textOfBase64(answer.data), size: answer.size };
    },
    append: async (name, text) => (await call<{ size: number }>({ action: 'append', name, data: base64Of(text) })).size,
    replace: async (name, text) => (await call<{ size: number }>({ action: 'replace', name, data: base64Of(text) })).size,
    remove: async (name) => void (await call({ action: 'remove', name })),
    create: async (text) => (await call<{ created: boolean }>({ action: 'create', data: base64Of(text) })).created,
    onChange: (listener) => host.listen(SYNC_CHANGED_EVENT, () => listener()),
  };
}

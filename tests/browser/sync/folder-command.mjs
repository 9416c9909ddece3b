// The host's sync folder command for the browser tests: the same answers as
// the desktop host's `sarn_sync`, over a real temporary folder, so two browser
// profiles can sync by copying files between their folders. `gate` holds every
// append until it is opened; `failWrites` makes every write fail with a reason.
import { appendFile, link, lstat, mkdir, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { isAbsolute, join } from 'node:path';

const DEVICE = /^[a-z0-9]{1,40}$/;
const FILE = /^(about|log-[0-9]{1,9})$/;
const KEY_FILE = 'sarn-sync.json';

async function kind(path) {
  try {
    const stat = await lstat(path);
    return stat.isDirectory() ? 'dir' : stat.isFile() ? 'file' : 'other';
  } catch {
    return null;
  }
}

export function folderCommand() {
  // `chosen`: what the desktop's folder dialog answers.
  const state = { folder: '', device: '', gate: null, failWrites: '', chosen: null };
  const bytes = (data) => Buffer.from(data, 'base64');
  const writable = () => {
    if (state.failWrites) throw new Error(`Cannot write to the folder: ${state.failWrites}`);
  };
  const handle = async (args) => {
    const { action } = args;
    if (action === 'choose') return { folder: state.chosen };
    if (action === 'use') {
      if (!isAbsolute(args.folder ?? '')) throw new Error('Choose a folder by its full path');
      if (!DEVICE.test(args.device ?? '')) throw new Error('invalid args for command sarn_sync: bad device id');
      if ((await kind(args.folder)) !== 'dir') throw new Error(`There is no folder at ${args.folder}`);
      Object.assign(state, { folder: args.folder, device: args.device });
      return { folder: args.folder, host: 'testhost' };
    }
    if (action === 'stop') {
      state.folder = '';
      return {};
    }
    if (!state.folder) throw new Error('No sync folder is chosen');
    const own = join(state.folder, state.device);
    switch (action) {
      case 'list': {
        const devices = [];
        for (const name of (await readdir(state.folder)).sort()) {
          if (!DEVICE.test(name) || (await kind(join(state.folder, name))) !== 'dir') continue;
          const files = [];
          for (const file of (await readdir(join(state.folder, name))).sort()) {
            if (!FILE.test(file) || (await kind(join(state.folder, name, file))) !== 'file') continue;
            files.push({ name: file, size: (await lstat(join(state.folder, name, file))).size });
          }
          devices.push({ device: name, files });
        }
        return { key: (await kind(join(state.folder, KEY_FILE))) === 'file', devices };
      }
      case 'read': {
        const path = args.device ? join(state.folder, args.device, args.name) : join(state.folder, args.name);
        if (args.device ? !DEVICE.test(args.device) || !FILE.test(args.name) : args.name !== KEY_FILE) {
          throw new Error('invalid args for command sarn_sync: unknown file name');
        }
        if ((await kind(path)) !== 'file') throw new Error('No such file in the sync folder');
        const all = await readFile(path);
        return { data: all.subarray(args.offset ?? 0).toString('base64'), size: all.length };
      }
      case 'create': {
        if (await kind(join(state.folder, KEY_FILE))) return { created: false };
        const fresh = join(state.folder, `.${state.device}.new`);
        await writeFile(fresh, bytes(args.data));
        try {
          await link(fresh, join(state.folder, KEY_FILE));
          return { created: true };
        } catch {
          return { created: false };
        } finally {
          await rm(fresh, { force: true });
        }
      }
    }
    if (!FILE.test(args.name ?? '')) throw new Error('invalid args for command sarn_sync: unknown file name');
    const path = join(own, args.name);
    await mkdir(own, { recursive: true });
    switch (action) {
      case 'append':
        if (state.gate) await state.gate.promise;
        writable();
        await appendFile(path, bytes(args.data));
        return { size: (await lstat(path)).size };
      case 'replace':
        writable();
        await writeFile(`${path}.new`, bytes(args.data));
        await rename(`${path}.new`, path);
        return { size: bytes(args.data).length };
      case 'remove':
        writable();
        await rm(path);
        return {};
    }
    throw new Error('invalid args for command sarn_sync: unknown action');
  };
  return {
    state,
    handle,
    hold() {
      let open;
      const promise = new Promise((resolve) => (open = resolve));
      state.gate = { promise, open };
    },
    release() {
      state.gate?.open();
      state.gate = null;
    },
  };
}

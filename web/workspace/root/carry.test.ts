import { describe, expect, it } from 'vitest';
import { ReloadCarry } from './carry';
import { memoryStorage } from './testing';

describe('what a reload carries', () => {
  it('is written only when the page reloads, and read once', () => {
    const storage = memoryStorage();
    const carry = new ReloadCarry(() => storage);
    carry.set({ notice: 'Protection is on.' });
    carry.set({ settings: true });
    expect(storage.length).toBe(0);
    carry.persist();
    const next = new ReloadCarry(() => storage);
    expect(next.take()).toEqual({ notice: 'Protection is on.', settings: true, keepTabs: true });
    expect(next.take()).toEqual({});
  });

  it('leaves nothing for a later reload once cleared', () => {
    const storage = memoryStorage();
    const carry = new ReloadCarry(() => storage);
    carry.set({ notice: 'Protection is on.', settings: true });
    carry.clear();
    carry.persist();
    expect(new ReloadCarry(() => storage).take()).toEqual({ keepTabs: true });
  });

  it('keeps the tabs across a lock, not after a restore or a reload that was no lock', () => {
    const storage = memoryStorage();
    const carry = new ReloadCarry(() => storage);
    expect(carry.take()).toEqual({});
    carry.persist();
    expect(carry.take()).toEqual({ keepTabs: true });
    carry.set({ notice: 'Backup restored.', replaced: true });
    carry.persist();
    expect(carry.take()).toEqual({ notice: 'Backup restored.' });
  });

  it('carries nothing, and fails nothing, without session storage', () => {
    const carry = new ReloadCarry(() => null);
    carry.set({ notice: 'x' });
    carry.persist();
    expect(carry.take()).toEqual({});
  });

  it('carries drafts as they were, and drops a damaged record of them', () => {
    const storage = memoryStorage();
    const carry = new ReloadCarry(() => storage);
    carry.set({ drafts: { 'velto.timeDraft': { desc: 'Call “Acme”', tags: 'a b' } } });
    carry.persist();
    expect(new ReloadCarry(() => storage).take().drafts).toEqual({ 'velto.timeDraft': { desc: 'Call “Acme”', tags: 'a b' } });
    storage.setItem('sarn.reloadDrafts', '{not json');
    expect(new ReloadCarry(() => storage).take()).toEqual({});
    expect(storage.length).toBe(0);
  });
});

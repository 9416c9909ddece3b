import { describe, expect, it } from 'vitest';
import { withIds } from './ids';

const newKey = () => 'K';

describe('withIds', () => {
  it.each([
    ['time.start', ['id'], {}, { id: 'timeentry:K' }],
    ['folder.create', ['id'], {}, { id: 'folder:K' }],
    ['item.create', ['id'], {}, { id: 'K' }],
    ['page.create', ['id', 'boundFolderId'], { type: 'project' }, { type: 'project', id: 'project:K', boundFolderId: 'folder:K' }],
    ['page.create', ['id', 'boundFolderId'], { type: 'place' }, { type: 'place', id: 'place:K', boundFolderId: 'folder:K' }],
    ['page.create', ['id', 'boundFolderId'], { type: 'topic' }, { type: 'topic', id: 'topic:K' }],
    ['invoice.fromDraft', ['newId'], {}, { newId: 'invoice:K' }],
    ['todo.done', ['nextId', 'next'], {}, { nextId: 'todo:K', next: 'K' }],
  ])('%s %j fills %j', (op, names, args, expected) => {
    expect(withIds(op, names, args, newKey)).toEqual(expected);
  });

  it('never replaces a given identifier and leaves the arguments untouched', () => {
    const args = { id: 'timeentry:mine', desc: 'x' };
    const filled = withIds('time.start', ['id'], args, () => {
      throw new Error('no key needed');
    });
    expect(filled).toEqual(args);
    expect(filled).not.toBe(args);
  });
});

import { describe, expect, it } from 'vitest';
import { KeyLayer } from './bindings';
import {
  ariaKeyShortcuts,
  comboFromEvent,
  comboFromNotation,
  helpNotation,
  keyCaps,
  platformText,
  type KeyPress,
} from './combos';

const press = (key: string, code: string, held: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...held,
});

describe('combo form', () => {
  it.each([
    ['Mod-Alt-Shift-f', 'mod+alt+shift+f'],
    ['Shift-Alt-Mod-f', 'mod+alt+shift+f'],
    ['Mod-\\', 'mod+backslash'],
    ['Mod-,', 'mod+comma'],
    ['Alt-.', 'alt+period'],
    ['Mod-`', 'mod+backquote'],
    ['Shift-F6', 'shift+f6'],
    ['Mod-Shift-Tab', 'mod+shift+tab'],
  ])('registry notation %s reduces to %s', (notation, combo) => {
    expect(comboFromNotation(notation)).toBe(combo);
  });

  it.each([
    ['Shift+/ gives ? without shift', press('?', 'Slash', { shiftKey: true }), false, '?'],
    ['Ctrl+Shift+, uses the physical key', press('<', 'Comma', { ctrlKey: true, shiftKey: true }), false, 'mod+shift+comma'],
    ['Ctrl+, gives mod+comma', press(',', 'Comma', { ctrlKey: true }), false, 'mod+comma'],
    ['a plain comma stays a character', press(',', 'Comma'), false, ','],
    ['Ctrl+Shift+L', press('L', 'KeyL', { ctrlKey: true, shiftKey: true }), false, 'mod+shift+l'],
    ['⌘ is mod on Apple platforms', press('l', 'KeyL', { metaKey: true, shiftKey: true }), true, 'mod+shift+l'],
    ['Ctrl is not mod on Apple platforms', press('l', 'KeyL', { ctrlKey: true }), true, 'l'],
    ['space has a name', press(' ', 'Space', { shiftKey: true }), false, 'shift+space'],
    ['Alt+ArrowLeft', press('ArrowLeft', 'ArrowLeft', { altKey: true }), false, 'alt+arrowleft'],
    ['Shift+F6', press('F6', 'F6', { shiftKey: true }), false, 'shift+f6'],
  ])('%s', (_name, event, apple, combo) => {
    expect(comboFromEvent(event, apple)).toBe(combo);
  });
});

describe('key caps and help notation', () => {
  it('shows the platform modifier', () => {
    expect(keyCaps('mod+shift+l', true)).toEqual(['⌘', '⇧', 'L']);
    expect(keyCaps('mod+shift+l', false)).toEqual(['Ctrl', '⇧', 'L']);
    expect(keyCaps('alt+arrowleft', false)).toEqual(['Alt', '←']);
    expect(keyCaps('mod+backslash escape', true)).toEqual(['⌘', '\\', 'esc']);
  });

  it('writes registry shortcuts for the keyboard help', () => {
    expect(helpNotation('Mod-Shift-Tab', false)).toBe('Ctrl + Shift + Tab');
    expect(helpNotation('Mod-\\', true)).toBe('⌘ + \\');
    expect(helpNotation('', false)).toBe('—');
    expect(platformText('Settings · Ctrl/⌘ ,', true)).toBe('Settings · ⌘ ,');
    expect(platformText('Lock · Ctrl / ⌘ Shift L', false)).toBe('Lock · Ctrl Shift L');
  });

  it.each([
    ['Mod-n', 'Control+n Meta+n'],
    ['Mod-Shift-Tab', 'Control+Shift+Tab Meta+Shift+Tab'],
    ['Alt-ArrowLeft', 'Alt+ArrowLeft'],
    ['Mod--', 'Control+- Meta+-'],
    ['F6', 'F6'],
  ])('writes %s for assistive technology as %s', (notation, aria) => {
    expect(ariaKeyShortcuts(notation)).toBe(aria);
  });
});

describe('component-binding layer', () => {
  // Just enough of a key event and its target for the layer.
  const event = (key: string, code: string, held: Partial<KeyPress> = {}, target: unknown = null) => {
    const e = {
      ...press(key, code, held),
      isComposing: false,
      defaultPrevented: false,
      target,
      prevented: false,
      stopped: false,
      preventDefault() {
        e.prevented = true;
      },
      stopPropagation() {
        e.stopped = true;
      },
    };
    return e;
  };

  it('lets the newest binding take the press, and skips plain keys inside text fields', () => {
    const layer = new KeyLayer(false);
    const calls: string[] = [];
    layer.bind('j', () => void calls.push('old'));
    const unbind = layer.bind('j', () => void calls.push('new'));
    layer.bind('escape', () => void calls.push('escape'));
    layer.bind('k', () => void calls.push('k in field'), true);

    const plain = event('j', 'KeyJ');
    layer.handle(plain as unknown as KeyboardEvent);
    expect(calls).toEqual(['new']);
    expect(plain.prevented && plain.stopped).toBe(true);

    unbind();
    layer.handle(event('j', 'KeyJ') as unknown as KeyboardEvent);
    expect(calls).toEqual(['new', 'old']);

    // Focus in a text input: plain keys pass by unless the binding allows fields; escape always acts.
    const field = { tagName: 'INPUT', type: 'text' };
    calls.length = 0;
    for (const [key, code] of [
      ['j', 'KeyJ'],
      ['Escape', 'Escape'],
      ['k', 'KeyK'],
    ] as const) {
      layer.handle(event(key, code, {}, field) as unknown as KeyboardEvent);
    }
    expect(calls).toEqual(['escape', 'k in field']);
  });

  it('keeps the default when the handler answers false, and ignores composed presses', () => {
    const layer = new KeyLayer(false);
    layer.bind('enter', () => false);
    const e = event('Enter', 'Enter');
    layer.handle(e as unknown as KeyboardEvent);
    expect(e.prevented).toBe(false);

    let ran = false;
    layer.bind('a', () => {
      ran = true;
    });
    layer.handle({ ...event('a', 'KeyA'), isComposing: true } as unknown as KeyboardEvent);
    layer.handle({ ...event('Dead', 'Quote') } as unknown as KeyboardEvent);
    expect(ran).toBe(false);
  });
});

// The one key vocabulary of the workspace: shortcuts written in registry
// notation ("Mod-Shift-L"), key presses, and the combo form both reduce to
// ("mod+shift+l"), plus how combos are shown as key caps.

/** Whether the platform's command modifier is ⌘ (Apple platforms). */
export function isApplePlatform(nav: Pick<Navigator, 'platform' | 'userAgent'> | undefined = globalThis.navigator): boolean {
  if (!nav) return false;
  return /Mac|iPhone|iPad/.test(nav.platform ?? '') || /Mac|iPhone|iPad/.test(nav.userAgent ?? '');
}

const MODIFIER_ORDER = ['mod', 'alt', 'shift'] as const;

const NOTATION_KEYS: Readonly<Record<string, string>> = {
  '\\': 'backslash',
  ',': 'comma',
  '.': 'period',
  '`': 'backquote',
};

/** Combo form of a shortcut in registry notation, e.g. `Mod-Alt-Shift-f` → `mod+alt+shift+f`. */
export function comboFromNotation(notation: string): string {
  const tokens = notation.toLowerCase().split('-');
  // A trailing "-" means the key itself is a minus sign.
  const last = tokens.pop() ?? '';
  const key = NOTATION_KEYS[last] ?? last;
  const held = new Set(tokens);
  return [...MODIFIER_ORDER.filter((modifier) => held.has(modifier)), key].join('+');
}

const PHYSICAL_KEYS: Readonly<Record<string, string>> = {
  BracketLeft: 'bracketleft',
  BracketRight: 'bracketright',
  Backslash: 'backslash',
  Slash: 'slash',
  Comma: 'comma',
  Period: 'period',
  Backquote: 'backquote',
  Semicolon: 'semicolon',
  Quote: 'quote',
  Minus: 'minus',
  Equal: 'equal',
};

export type KeyPress = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

/** Combo form of a key press. */
export function comboFromEvent(event: KeyPress, apple: boolean = isApplePlatform()): string {
  const mod = apple ? event.metaKey : event.ctrlKey;
  const alt = event.altKey;
  let key: string;
  const physical = PHYSICAL_KEYS[event.code];
  if (physical && (mod || alt)) key = physical;
  else if (event.key === '?') key = '?';
  else if (event.key === ' ' || event.key === 'Spacebar') key = 'space';
  else key = event.key.toLowerCase();
  const symbol = key === '?' || (key.length === 1 && !/^[a-z0-9]$/.test(key));
  const shift = event.shiftKey && !symbol;
  const parts: string[] = [];
  if (mod) parts.push('mod');
  if (alt) parts.push('alt');
  if (shift) parts.push('shift');
  parts.push(key);
  return parts.join('+');
}

const CAP_TEXT: Readonly<Record<string, string>> = {
  shift: '⇧',
  enter: '↵',
  escape: 'esc',
  backspace: '⌫',
  arrowleft: '←',
  arrowright: '→',
  arrowup: '↑',
  arrowdown: '↓',
  bracketleft: '[',
  bracketright: ']',
  backslash: '\\',
  space: 'Space',
  tab: '⇥',
  home: 'Home',
  end: 'End',
};

/** The key caps of a combo, e.g. `mod+shift+l` → ["Ctrl", "⇧", "L"]. */
export function keyCaps(combo: string, apple: boolean = isApplePlatform()): string[] {
  return combo
    .split(/[ +]/)
    .filter((token) => token !== '')
    .map((token) => {
      if (token === 'mod') return apple ? '⌘' : 'Ctrl';
      if (token === 'alt') return apple ? '⌥' : 'Alt';
      return CAP_TEXT[token] ?? token.toUpperCase();
    });
}

const HELP_AS_WRITTEN = new Set(['Shift', 'Backspace', 'Tab', '\\']);
const HELP_ARROWS: Readonly<Record<string, string>> = { ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓' };

/** How a registry shortcut reads in the keyboard help: `Mod-Shift-Tab` → "Ctrl + Shift + Tab". */
export function helpNotation(notation: string, apple: boolean = isApplePlatform()): string {
  if (notation === '') return '—';
  return notation
    .split('-')
    .map((token) => {
      if (token === 'Mod') return apple ? '⌘' : 'Ctrl';
      if (token === 'Alt') return apple ? '⌥' : 'Alt';
      if (HELP_AS_WRITTEN.has(token)) return token;
      return HELP_ARROWS[token] ?? token.toUpperCase();
    })
    .join(' + ');
}

/**
 * A registry shortcut as `aria-keyshortcuts` writes it, both modifiers
 * offered for Mod: `Mod-n` → "Control+n Meta+n".
 */
export function ariaKeyShortcuts(notation: string): string {
  const tokens = notation.split(/-(?=.)/);
  const key = tokens.pop() ?? '';
  const held = tokens.filter((token) => token !== 'Mod');
  const written = (mod: string[]) => [...mod, ...held, key].join('+');
  return tokens.includes('Mod') ? `${written(['Control'])} ${written(['Meta'])}` : written([]);
}

/** Replaces "Ctrl / ⌘" (and "Ctrl/⌘") in a text with the platform's own modifier. */
export function platformText(text: string, apple: boolean = isApplePlatform()): string {
  return text.replace(/Ctrl ?\/ ?⌘/g, apple ? '⌘' : 'Ctrl');
}

const NOT_TEXT_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit', 'range', 'color']);

/** Whether an element takes typed text: the layer leaves plain keys to it. */
export function isEditableField(element: Element | null): boolean {
  let current: Element | null = element;
  // Focus inside a shadow root is reported on the host: follow it down.
  while (current?.shadowRoot?.activeElement) current = current.shadowRoot.activeElement;
  if (!current) return false;
  const tag = current.tagName;
  if (tag === 'INPUT') return !NOT_TEXT_INPUTS.has((current as HTMLInputElement).type);
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return (current as HTMLElement).isContentEditable === true;
}

// The colour theme: "light" or "dark", shown through the document element's
// `data-theme` attribute.
export type Theme = 'light' | 'dark';

/** The theme a vault's preferences ask for: "dark" gives dark, anything else light. */
export function themeOf(prefs: Record<string, unknown> | undefined): Theme {
  return prefs?.theme === 'dark' ? 'dark' : 'light';
}

export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  root.setAttribute('data-theme', theme);
}

export function otherTheme(theme: Theme): Theme {
  return theme === 'dark' ? 'light' : 'dark';
}

// The root's two notices: an error (an alert) and a status line.

export class RootNotices {
  #error = $state('');
  #notice = $state('');

  get error(): string {
    return this.#error;
  }
  get notice(): string {
    return this.#notice;
  }

  fail(text: string): void {
    this.#error = text;
  }

  tell(text: string): void {
    this.#notice = text;
  }

  clearError(): void {
    this.#error = '';
  }

  clear(): void {
    this.#error = '';
    this.#notice = '';
  }
}

/** A failure's own message, or '' when it has none. */
export const messageOf = (failure: unknown): string => (failure instanceof Error ? failure.message : '');

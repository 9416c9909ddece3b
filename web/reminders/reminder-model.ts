// The reminders as the page handles them. The rules (when each is due, once
// per stretch, the stored settings read with their defaults) are the core's
// (`workReminder`, `workReminderSettings`); here are only their shapes and
// the memory of what was reminded, which the workspace keeps in the vault's
// preferences.
import { callCore } from '../engine/core';
import type { VaultDocument } from '../engine/types';

/** The person's choices: {idle: {on, minutes}, running: {on, hours}}. */
export const REMINDERS_PREF = 'sarn.reminders';
/** What was reminded: {done: stretch keys, quietOn: the day of a "Not now"}. */
export const GIVEN_PREF = 'sarn.reminders.given';

export interface ReminderSettings {
  idle: { on: boolean; minutes: number };
  running: { on: boolean; hours: number };
}

export interface ReminderChoices {
  settings: ReminderSettings;
  /** What Settings offers. */
  choices: { minutes: number[]; hours: number[] };
}

export interface ReminderAction {
  id: 'start' | 'later' | 'stop' | 'keep';
  label: string;
  /** The command-table command the action runs. */
  command?: string;
}

export interface Reminder {
  kind: 'idle' | 'running';
  /** The stretch it is about: never reminded twice. */
  key: string;
  title: string;
  body: string;
  actions: ReminderAction[];
}

export interface ReminderMemory {
  done: string[];
  quietOn: string | null;
}

/** The core's answer: the reminder due now, and whether one shown earlier still holds. */
export interface ReminderLook {
  due: Reminder | null;
  holds: boolean | null;
}

/** How many stretches the memory keeps (the newest). */
export const MEMORY_KEYS = 50;

export function reminderChoices(stored: unknown): ReminderChoices {
  return callCore<ReminderChoices>('workReminderSettings', stored ?? null);
}

/** Asks the core at the instant `now` (with its offset). */
export function lookForReminder(
  document: VaultDocument,
  now: string,
  settings: unknown,
  memory: unknown,
  open: Pick<Reminder, 'kind' | 'key'> | null,
): ReminderLook {
  return callCore<ReminderLook>('workReminder', document, now, settings ?? null, memory ?? null, open);
}

/** The stored memory as the page reads it (anything unreadable is left out). */
export function storedMemory(stored: unknown): ReminderMemory {
  const value = (stored && typeof stored === 'object' ? stored : {}) as Record<string, unknown>;
  const done = Array.isArray(value.done) ? value.done.filter((k): k is string => typeof k === 'string') : [];
  return { done: done.slice(-MEMORY_KEYS), quietOn: typeof value.quietOn === 'string' ? value.quietOn : null };
}

/** The memory once `reminder` was given on `today` and answered with `action` (null: not yet, or dismissed). */
export function remember(memory: ReminderMemory, reminder: Reminder, today: string, action: string | null = null): ReminderMemory {
  const done = memory.done.includes(reminder.key) ? memory.done : [...memory.done, reminder.key].slice(-MEMORY_KEYS);
  return { done, quietOn: action === 'later' ? today : memory.quietOn };
}

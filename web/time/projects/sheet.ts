// The project settings sheet as data: which projects are live and which are
// archived, the form a project opens with, what is wrong with a typed form,
// and the generic ops that carry a saved form into the vault (one op per
// changed field, so each change is its own step on the undo stack).
import type { OpResult, VaultDocument } from '../../engine/types';

/** The record colours, in the vault's palette order. */
export const PROJECT_COLOURS = [
  'blue',
  'plum',
  'crimson',
  'brown',
  'teal',
  'orange',
  'amber',
  'green',
  'gray',
] as const;

export const sheetTexts = {
  title: 'Project settings',
  name: 'Name',
  colour: 'Colour',
  rate: 'Hourly rate',
  rateUnit: '/ h',
  ratePlaceholder: 'Add rate…',
  save: 'Save changes',
  cancel: 'Cancel',
  archive: 'Archive project',
  restore: 'Restore project',
  archivedNote: 'Archived projects are hidden from the timer, the lists and the pickers. Their time keeps its project and its rate.',
  blankName: "Name can't be empty",
  longName: 'Name is too long',
  badRate: 'Enter an amount like 1.234,56',
  negativeRate: "A rate can't be negative",
  discardQuestion: 'Discard your changes to this project?',
  discard: 'Discard changes',
  keep: 'Keep editing',
  archivedHeading: 'Archived',
  settingsLabel: (title: string) => `Settings for ${title}`,
  restoreLabel: (title: string) => `Restore ${title}`,
} as const;

const NAME_LIMIT = 200;

/** A project as the sheet and the lists need it. */
export interface ProjectInfo {
  id: string;
  title: string;
  color: string;
  /** Hourly rate in cents, or null when none is set. */
  rate: number | null;
  archived: boolean;
}

function infoOf(rec: Record<string, unknown>): ProjectInfo {
  return {
    id: String(rec.id),
    title: typeof rec.title === 'string' ? rec.title : '',
    color: typeof rec.color === 'string' ? rec.color : '',
    rate: typeof rec.rate === 'number' ? rec.rate : null,
    archived: rec.archived !== null && rec.archived !== undefined && rec.archived !== false,
  };
}

/** The document's projects in vault order, live ones apart from archived ones. */
export function projectsOf(doc: VaultDocument | null): { active: ProjectInfo[]; archived: ProjectInfo[] } {
  const active: ProjectInfo[] = [];
  const archived: ProjectInfo[] = [];
  for (const rec of (doc?.recs ?? []) as Record<string, unknown>[]) {
    if (rec.type !== 'project') continue;
    const info = infoOf(rec);
    (info.archived ? archived : active).push(info);
  }
  return { active, archived };
}

export function projectById(doc: VaultDocument | null, id: string): ProjectInfo | undefined {
  const rec = (doc?.recs ?? []).find((r) => r.id === id) as Record<string, unknown> | undefined;
  return rec && rec.type === 'project' ? infoOf(rec) : undefined;
}

/** What the sheet's fields hold. */
export interface SheetForm {
  title: string;
  color: string;
  rate: string;
}

/** The core's money text without the currency sign ("80,00"), and its parser (cents or null). */
export interface Money {
  text(cents: number): string;
  parse(text: string): number | null;
}

export function formOf(project: ProjectInfo, money: Money): SheetForm {
  return {
    title: project.title,
    color: project.color,
    rate: project.rate === null ? '' : money.text(project.rate),
  };
}

/** Names are compared the way the vault stores them: white space folded, trimmed. */
export function foldName(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

export interface SheetErrors {
  title?: string;
  rate?: string;
}

/** The rate a typed text stands for: null to clear it, undefined when the text is not an amount. */
function rateOf(text: string, money: Money): number | null | undefined {
  if (text.trim() === '') return null;
  const cents = money.parse(text);
  // A negative hourly rate would take money off every billable hour.
  if (cents === null || cents < 0) return undefined;
  return cents;
}

/** What is wrong with a typed rate, or undefined when it is a rate. */
function rateError(text: string, money: Money): string | undefined {
  if (rateOf(text, money) !== undefined) return undefined;
  const cents = money.parse(text);
  return cents !== null && cents < 0 ? sheetTexts.negativeRate : sheetTexts.badRate;
}

export function checkForm(form: SheetForm, money: Money): SheetErrors {
  const errors: SheetErrors = {};
  const title = foldName(form.title);
  if (title === '') errors.title = sheetTexts.blankName;
  else if (title.length > NAME_LIMIT) errors.title = sheetTexts.longName;
  const rate = rateError(form.rate, money);
  if (rate !== undefined) errors.rate = rate;
  return errors;
}

export function hasErrors(errors: SheetErrors): boolean {
  return errors.title !== undefined || errors.rate !== undefined;
}

export interface SheetStep {
  op: string;
  args: Record<string, unknown>;
}

/**
 * The ops that bring the project to the form, in field order; none for a
 * field that means what is stored already (a rate typed "80" for 80,00).
 * Call only with a form that passes `checkForm`.
 */
export function stepsOf(project: ProjectInfo, form: SheetForm, money: Money): SheetStep[] {
  const steps: SheetStep[] = [];
  const title = foldName(form.title);
  if (title !== project.title) steps.push({ op: 'page.rename', args: { id: project.id, title } });
  if (form.color !== project.color) {
    steps.push({ op: 'prop.set', args: { id: project.id, key: 'color', value: form.color } });
  }
  const rate = rateOf(form.rate, money);
  if (rate !== undefined && rate !== project.rate) {
    // The typed text goes as typed; the core parses it the same way.
    steps.push({ op: 'prop.set', args: { id: project.id, key: 'rate', value: form.rate.trim() } });
  }
  return steps;
}

/** True while the fields hold anything other than what the project opened with. */
export function isDirty(opened: SheetForm, form: SheetForm): boolean {
  return opened.title !== form.title || opened.color !== form.color || opened.rate !== form.rate;
}

export function archiveStep(project: ProjectInfo): SheetStep {
  return { op: project.archived ? 'page.restore' : 'page.archive', args: { id: project.id } };
}

/**
 * The notice for an applied step: the op's own toast, else its activity line
 * ("Changed hourly rate"), so a property change is announced and can be undone
 * like a rename.
 */
export function noticeOf(result: OpResult): string | null {
  if (result.toast?.text) return null;
  const line = result.activity?.find((entry) => typeof entry.text === 'string' && entry.text !== '');
  return line ? line.text : null;
}

/** A colour's name as the picker shows it ("Teal"). */
export function colourName(colour: string): string {
  return colour === '' ? 'None' : colour[0]!.toUpperCase() + colour.slice(1);
}

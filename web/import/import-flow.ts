// The import flow's model: which reader a chosen file needs, and the lines the
// preview shows. The core reads and checks the file; this only words it.

export type ImportFormat = 'timewarrior' | 'csv';

export interface ImportPreview {
  kind: string;
  entries: number;
  newProjects: number;
  skipped: number;
  errors: number;
  summary: string;
  projects: string[];
  unmatched: string[];
  firstErrors: { line: number; message: string }[];
  unrecognised: string[];
  createProjects: boolean;
  /** Entries the file says nothing about billing for, under a project with a rate. */
  billableByRate: number;
  /** The tags of a file whose tags name the project (Timewarrior's), most used first. */
  tags: ImportTag[];
  /** The tag taken to mean billable, or null. */
  billableTag: string | null;
  /** Entries with more than one project tag. */
  multiProject: number;
  blocked?: string;
  /** Per year of the file: its entries and whether they go straight to the year's volume. */
  years?: { year: number; entries: number; volume: boolean }[];
  request: ImportRequest;
}

/** A tag of the file: how many entries carry it, whether it is taken as a project, the project it names here. */
export interface ImportTag {
  tag: string;
  count: number;
  project: boolean;
  existing: string | null;
}

/**
 * What the person chose for the check: new projects for names not found here;
 * the tags that are projects and the tag that means billable (null for none),
 * both left out for the core's defaults.
 */
export type ImportChoices = {
  createProjects: boolean;
  projectTags?: string[];
  billableTag?: string | null;
};

/** The choices a preview was made with, the core's defaults spelled out. */
export function choicesOf(preview: ImportPreview, createProjects: boolean): ImportChoices {
  return {
    createProjects,
    projectTags: preview.tags.filter((t) => t.project).map((t) => t.tag),
    billableTag: preview.billableTag,
  };
}

/** `choices` with `tag` taken as a project or not; the tags keep the preview's order. */
export function withProjectTag(choices: ImportChoices, preview: ImportPreview, tag: string, on: boolean): ImportChoices {
  const chosen = new Set(choices.projectTags ?? []);
  if (on) chosen.add(tag);
  else chosen.delete(tag);
  return { ...choices, projectTags: preview.tags.map((t) => t.tag).filter((t) => chosen.has(t)) };
}

/** `choices` with `tag` (or none) meaning billable; that tag is then no project. */
export function withBillableTag(choices: ImportChoices, tag: string | null): ImportChoices {
  return { ...choices, projectTags: (choices.projectTags ?? []).filter((t) => t !== tag), billableTag: tag };
}

/** The tags offered as meaning billable: one called "billable" first, then the rest as the preview lists them. */
export function billableChoices(preview: ImportPreview): string[] {
  const named = (tag: string) => tag.trim().toLowerCase() === 'billable';
  const tags = preview.tags.map((t) => t.tag);
  return [...tags.filter(named), ...tags.filter((tag) => !named(tag))];
}

/** "3 entries", "1 entry". */
export function entriesText(n: number): string {
  return n === 1 ? '1 entry' : `${n} entries`;
}

/** What the billable tag does, or '' without one. */
export function billableTagLine(preview: ImportPreview): string {
  if (!preview.billableTag) return '';
  return `Entries tagged “${preview.billableTag}” are billable; the others are not.`;
}

/** Entries with more than one project tag, or ''. */
export function multiProjectLine(preview: ImportPreview): string {
  const n = preview.multiProject;
  if (!n) return '';
  return `${entriesText(n)} ${n === 1 ? 'has' : 'have'} more than one project tag: each goes under the one naming a project here, else the least used one; the others stay tags.`;
}

/** The `time.import` request; `notBillable` brings the entries a rate would make billable in as not billable. */
// A type, not an interface: it is passed on as the op's plain arguments.
export type ImportRequest = {
  projects: { title: string }[];
  entries: Record<string, unknown>[];
  notBillable?: boolean;
};

/** A Timewarrior export is JSON (a list); everything else is read as CSV. */
export function formatOf(fileName: string, text: string): ImportFormat {
  if (/\.json$/i.test(fileName)) return 'timewarrior';
  return text.trimStart().startsWith('[') ? 'timewarrior' : 'csv';
}

/** The detail lines under the summary. */
export function detailLines(preview: ImportPreview): string[] {
  const lines: string[] = [];
  if (preview.projects.length) lines.push(`New projects: ${preview.projects.join(', ')}`);
  if (preview.unrecognised.length) lines.push(`Columns not recognised: ${preview.unrecognised.join(', ')}`);
  for (const e of preview.firstErrors) lines.push(`Line ${e.line}: ${e.message}`);
  if (preview.errors > preview.firstErrors.length)
    lines.push(`… and ${preview.errors - preview.firstErrors.length} more with errors`);
  return lines;
}

/** Consecutive years as "2019" or "2019–2023". */
function yearSpans(years: number[]): string {
  const spans: string[] = [];
  for (let i = 0; i < years.length; ) {
    let j = i;
    while (j + 1 < years.length && years[j + 1] === years[j]! + 1) j += 1;
    spans.push(i === j ? String(years[i]) : `${years[i]}–${years[j]}`);
    i = j + 1;
  }
  return spans.join(', ');
}

/** Where the file's years go, or '' when every one stays open. */
export function placementLine(preview: ImportPreview): string {
  const years = (preview.years ?? []).filter((y) => y.year > 0);
  const sealed = years.filter((y) => y.volume).map((y) => y.year);
  if (sealed.length === 0) return '';
  const open = years.filter((y) => !y.volume).map((y) => y.year);
  const closedPart = `${yearSpans(sealed)} ${sealed.length === 1 ? 'goes' : 'go'} straight to ${sealed.length === 1 ? 'its yearly volume' : 'their yearly volumes'}`;
  return open.length ? `${closedPart}; ${yearSpans(open)} ${open.length === 1 ? 'stays' : 'stay'} open.` : `${closedPart}.`;
}

/** What importing does to billing, or '' when every entry keeps what the file says. */
export function billableLine(preview: ImportPreview): string {
  const n = preview.billableByRate;
  if (!n) return '';
  return `${n === 1 ? '1 entry' : `${n} entries`} will be billable at ${n === 1 ? 'its' : 'their'} project’s rate.`;
}

/** The request that writes the preview, with its entries not billable when the person asked. */
export function importRequest(preview: ImportPreview, notBillable: boolean): ImportRequest {
  return notBillable && preview.billableByRate > 0 ? { ...preview.request, notBillable: true } : preview.request;
}

/** Whether Import may be pressed. */
export function canImport(preview: ImportPreview | null): boolean {
  return !!preview && preview.entries > 0 && !preview.blocked;
}

/** How far a check of a file has come: rows checked of the rows the file holds. */
export interface CheckProgress {
  checked: number;
  total: number;
}

/** What the import view needs from the shell. */
export interface Importer {
  /** Reads the file and starts checking it against the open vault; throws the core's message. */
  begin: (format: ImportFormat, text: string, choices: ImportChoices) => CheckProgress;
  /** Checks up to `rows` more rows; the preview comes with the last slice. */
  step: (rows: number) => CheckProgress & { preview?: ImportPreview };
  /** Drops a check under way. */
  end: () => void;
  /** Writes the previewed request in one submission; answers the failure text, or '' when it worked. */
  write: (request: ImportRequest) => Promise<string>;
  /**
   * Opens the volumes of these closed years for the check to read; answers
   * whether any was not open before (the check then runs again with them).
   */
  openYears?: (years: number[]) => Promise<boolean>;
}

/** The progress line of a check. */
export function checkingText(progress: CheckProgress | null): string {
  return progress ? `Checking… ${progress.checked} of ${progress.total}` : 'Reading the file…';
}

const SLICE_MS = 20;
const FIRST_SLICE = 200;
const MIN_SLICE = 20;
const MAX_SLICE = 5000;

/**
 * The rows of the next slice, from how long the last `rows` took: about
 * SLICE_MS of work between two paints, never less than MIN_SLICE rows, and
 * growing at most fourfold at a time.
 */
export function nextSliceRows(rows: number, elapsedMs: number): number {
  const wanted = elapsedMs > 0 ? Math.round((rows * SLICE_MS) / elapsedMs) : rows * 4;
  return Math.max(MIN_SLICE, Math.min(MAX_SLICE, rows * 4, wanted));
}

export interface CheckHooks {
  /** Called after reading and after each slice. */
  progress: (progress: CheckProgress) => void;
  /** True once the person cancelled or started another check: this one stops without a preview. */
  stopped: () => boolean;
  /** Lets the page paint and take input before the next slice. */
  pause: () => Promise<void>;
  now?: () => number;
}

/**
 * Checks a file in slices with the page answering in between: the core reads
 * it, then checks a slice of rows per call. Answers the preview, or null when
 * the check was stopped. A check that fails is dropped in the core and its
 * error thrown.
 */
export async function checkInSlices(
  importer: Importer,
  format: ImportFormat,
  text: string,
  choices: ImportChoices,
  hooks: CheckHooks,
): Promise<ImportPreview | null> {
  const now = hooks.now ?? (() => performance.now());
  await hooks.pause();
  if (hooks.stopped()) return null;
  let rows = FIRST_SLICE;
  // The sessions the volumes of the file's closed years hold are left out
  // by the write: once the preview names those years, their volumes are
  // opened and the file checked again, so that it counts what the write does.
  let reread = false;
  try {
    for (;;) {
      hooks.progress(importer.begin(format, text, choices));
      let preview: ImportPreview | undefined;
      while (!preview) {
        await hooks.pause();
        if (hooks.stopped()) return null;
        const started = now();
        const step = importer.step(rows);
        rows = nextSliceRows(rows, now() - started);
        hooks.progress({ checked: step.checked, total: step.total });
        preview = step.preview;
      }
      const sealed = (preview.years ?? []).filter((y) => y.volume && y.year > 0).map((y) => y.year);
      if (reread || !importer.openYears || sealed.length === 0) return preview;
      reread = true;
      if (!(await importer.openYears(sealed))) return preview;
      if (hooks.stopped()) return null;
    }
  } catch (error) {
    if (!hooks.stopped()) importer.end();
    throw error;
  }
}

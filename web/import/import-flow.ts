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
  blocked?: string;
  request: { projects: { title: string }[]; entries: Record<string, unknown>[] };
}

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

/** Whether Import may be pressed. */
export function canImport(preview: ImportPreview | null): boolean {
  return !!preview && preview.entries > 0 && !preview.blocked;
}

/** What the import view needs from the shell. */
export interface Importer {
  /** The core's preview of the file against the open vault; throws its message. */
  preview: (format: ImportFormat, text: string, createProjects: boolean) => ImportPreview;
  /** Writes the previewed request in one submission; answers the failure text, or '' when it worked. */
  write: (request: ImportPreview['request']) => Promise<string>;
}

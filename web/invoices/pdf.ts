// "Save as PDF": in the desktop window the host prints the page to a PDF in
// the download folder (it picks the folder and a free name; the page only
// suggests the name) and answers where it went. A plain browser has no host:
// its own print dialog saves the PDF.

export const PDF_COMMAND = 'velto_print_pdf';

export interface PdfHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

/** Where the host saved the file, from its answer; null when the answer names no path. */
export function savedPath(answer: unknown): string | null {
  if (!answer || typeof answer !== 'object') return null;
  const path = (answer as { path?: unknown }).path;
  return typeof path === 'string' && path !== '' ? path : null;
}

/**
 * Saves the shown page as a PDF named `name`. Answers the saved path, or null
 * when the browser's print dialog took over.
 */
export async function savePdf(
  name: string,
  host: PdfHost | null = window.__VELTO_HOST__ ?? null,
  print: () => void = () => window.print(),
): Promise<string | null> {
  if (!host) {
    print();
    return null;
  }
  const path = savedPath(await host.invoke(PDF_COMMAND, { name }));
  if (!path) throw new Error('The PDF could not be saved.');
  return path;
}

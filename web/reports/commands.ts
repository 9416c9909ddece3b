// The palette's saved reports: one command per saved report, found by its
// name after ">", that shows the reports view and opens the report there.
import type { Command } from '../workspace/commands/command-table.svelte';
import type { SavedReport } from './model';

export function savedReportCommands(saved: readonly SavedReport[], open: (name: string) => unknown): Command[] {
  return saved.map((report) => ({
    id: `saved-report:${report.name}`,
    label: `Report: ${report.name}`,
    group: 'Places',
    icon: 'chart',
    keywords: 'saved report open',
    run: () => open(report.name),
  }));
}

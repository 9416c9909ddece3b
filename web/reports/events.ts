// The window event that opens a saved report in the reports panel (the
// palette's saved-report commands send it once the reports view is shown).
export const OPEN_REPORT_EVENT = 'velto-report-open';

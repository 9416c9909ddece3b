// How full the live document is, as Settings tells it: nothing below 80 % of
// either bound, else how full and what to do, long before a save is refused.
import { MAX_DOCUMENT_BYTES } from './envelope';

/** Records one document holds at most. */
export const MAX_DOCUMENT_RECORDS = 20000;
/** The share of a bound at which Settings warns. */
export const WARN_SHARE = 0.8;

export interface Usage {
  records: number;
  bytes: number;
}

export interface RoomWarning {
  /** The fuller bound's share, in whole percent. */
  percent: number;
  text: string;
}

/** The warning for `usage`, or null while both bounds are below 80 %. */
export function roomWarning(usage: Usage): RoomWarning | null {
  const records = usage.records / MAX_DOCUMENT_RECORDS;
  const bytes = usage.bytes / MAX_DOCUMENT_BYTES;
  const share = Math.max(records, bytes);
  if (share < WARN_SHARE) return null;
  const percent = Math.min(100, Math.floor(share * 100));
  const what =
    records >= bytes
      ? `This vault holds ${usage.records} of the ${MAX_DOCUMENT_RECORDS} records it can keep open (${percent} %).`
      : `This vault’s open records fill ${percent} % of the room they have.`;
  return {
    percent,
    text: `${what} Entries of closed years move into their yearly volumes on their own; the rest stays open. To make room, delete projects, invoices or pages you no longer need, or export a backup and archive what you no longer use.`,
  };
}

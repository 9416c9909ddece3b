#pragma once
// The index of a vault's volumes, kept in the live document under the
// top-level key `volumes` (absent while the vault has none, so a vault that
// never moved a year is the document it always was). One entry per volume,
// ordered by key:
//
//   {key "2019", year, firstMonth, lastMonth, rev (the volume document's
//    meta.rev, which its compare-and-swap expects), count, first, last (the
//    dates of its earliest and latest entry), bytes (its JSON text), sealedSize
//    (null until the store sets it), projects [identifier or "" for none…],
//    days {"MM-DD": "project minutes entries billable?,…"} (one text per
//    day, its cells apart by commas, billable minutes left out when there are
//    none: a text is written and read as one piece, where the same cells as
//    nested arrays made every save write some 50000 small arrays at 100000
//    entries; an index written earlier as [[project, minutes, entries,
//    billable?]…] per day is read the same),
//    archivedDays? (the same for archived entries, which reports leave out and
//    the week sheet counts), invoices? {invoice identifier: entries}}
//
// With it, week sheets, yearly totals and project totals over closed years
// are answered without opening a volume (volume_totals.h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "volumes/volume_document.h"

namespace sarn::volumes {

// One cell of `days`: a project's time on one day.
struct DayCell {
  std::size_t project = 0;  // into `projects`
  double minutes = 0;
  std::int64_t count = 0;
  double billable = 0;
};
// The cells of one day of `days`, in either form; nothing when malformed.
std::optional<std::vector<DayCell>> readDay(const Json& day);
// One day's cells as the index writes them.
std::string dayText(const std::vector<DayCell>& cells);
// The date of a `days` key in a volume of `year`.
std::string cellDate(int year, const std::string& key);

// The index entry of a volume document (validated), with its JSON text's size.
Json indexVolume(const Json& volume, std::size_t bytes);

// The index the live document holds (an empty list when it has none); valid
// while the document lives unchanged.
const Json& vaultVolumes(const Json& live);

// The live document with its index replaced (sorted by key; the key removed
// when the list is empty).
void setVolumeIndex(Json& live, Json index);

// The index entry of a key, or nullptr.
const Json* findVolume(const Json& live, std::string_view key);

// The key of the volume whose months cover `date`, or nothing: where an op on
// an entry of that date (its `expected` text, an undo's before value, a row
// of a view all carry the date) finds the document to open.
std::optional<std::string> volumeForDate(const Json& live, std::string_view date);

// The keys of the volumes holding entries claimed by an invoice.
std::vector<std::string> volumesOfInvoice(const Json& live, std::string_view invoice);

// Records the sealed size the store wrote for a volume; false when the index
// has no such key.
bool setSealedSize(Json& live, std::string_view key, std::int64_t sealedSize);

// Throws VaultError "Invalid volume index" unless `volumes` is absent or a
// well-formed index (entries sorted by key, months that do not overlap).
void checkVolumeIndex(const Json& live);

// validateVault and the index check: what the store checks a live document with.
const Json& validateLiveDocument(const Json& live);

}  // namespace sarn::volumes

#pragma once
// Moving a closed year of time entries out of the live document into its
// volume(s), and bringing a volume back. Pure functions over documents: the
// store writes what they answer (every new volume, then the live document,
// in one atomic step; see README.md).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "volumes/volume_document.h"

namespace sarn::volumes {

// How full the live document is, and what each year of its entries takes.
struct YearUsage {
  int year = 0;
  std::size_t entries = 0;
  std::size_t bytes = 0;  // of the entries' JSON texts (and their bodies)
  bool running = false;   // holds the running entry, which never moves
};
struct LiveUsage {
  std::size_t records = 0;
  std::size_t bytes = 0;
  std::vector<YearUsage> years;  // oldest first, only years with entries
};
LiveUsage liveUsage(const Json& live);
// The same when the caller already has the document's text length.
LiveUsage liveUsage(const Json& live, std::size_t bytes);

// Which years should move, oldest first: none while the live document stays
// within 60 % of both bounds; otherwise the oldest closed years (before
// `currentYear` - 1, without the running entry) until it would be back
// within them, or every closed year when even that is not enough; and when
// the document would still pass a bound, the previous year too (two years of
// heavy use fill a document on their own, and a save must never be refused
// for room). `urgent`
// says the document is over a bound: the save that made it so must move
// these years first.
struct MovePlan {
  std::vector<int> years;
  bool urgent = false;
};
MovePlan planMoves(const LiveUsage& usage, int currentYear);
MovePlan planMoves(const Json& live, int currentYear);

// Whether a year is closed: before the previous year.
bool isClosedYear(int year, int currentYear);

// What a move (or its inverse, or an edit in a volume) writes.
struct VolumeWrite {
  Json live;                          // the new live document (index updated, meta.rev and writes raised)
  std::vector<Json> volumes;          // volume documents to write, whole
  std::vector<std::string> removed;   // keys of volumes that no longer exist
};

// Moves the entries of `year` (all but a running one) out of the live
// document, together with the year's existing volumes (`existing`, their
// documents) and `extra` new entries (an import's), into the year's volumes:
// one document when the year fits in 80 % of both bounds, otherwise
// consecutive months per document. Each volume is validated against the live
// document's projects; the live document is validated with its new index.
// Throws VaultError: the validation's message, or "{month} {year} alone is
// too large for one volume".
VolumeWrite moveYear(const Json& live, int year, const std::vector<Json>& existing = {},
                     std::vector<Json> extra = {});

// Brings every entry of these volumes (of one year or not) back into the live
// document and removes their index entries. Throws VaultError "No room to
// bring {label} back" when the live document would pass a bound.
VolumeWrite returnVolumes(const Json& live, const std::vector<Json>& volumes);

}  // namespace sarn::volumes

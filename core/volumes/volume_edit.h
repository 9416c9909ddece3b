#pragma once
// An op on an entry of a closed year. The store runs the op as any other, on
// a state holding the live document's records and the entries of the volume
// the entry is in (found by its date, volumeForDate); the op's changes are
// then split between the two documents here:
//
// - a change of a record the volume holds rewrites the volume (an entry whose
//   date leaves the volume's months goes to the live document, from where the
//   next move takes it to its own year);
// - a new time entry dated within the volume's months (the second half of a
//   split) joins the volume;
// - every other change (an invoice, a project, an entry of an open year)
//   goes to the live document.
//
// The volume's index entry is computed afresh; a volume left without entries
// is removed (the inverse of its year's move: the vault is as if the year had
// never moved). Both documents are validated; the store writes them in one
// atomic step, each with its own compare-and-swap.
#include <vector>

#include "json/json.h"
#include "vault/state.h"
#include "volumes/volume_move.h"

namespace sarn::volumes {

// `volume` is the document the changes were made against. The answer's
// `volumes` holds the rewritten volume, or nothing when it was removed (its
// key then in `removed`). `live.meta.rev` is raised once; so is the volume's.
VolumeWrite applyVolumeChanges(const Json& live, const Json& volume, const std::vector<Change>& changes);

// The live document's records and bodies with the volume's entries added:
// the document an op on one of those entries runs against (it is not stored;
// its records may pass the live bound, so it is never validated as a whole).
Json documentWithVolume(const Json& live, const Json& volume);

}  // namespace sarn::volumes

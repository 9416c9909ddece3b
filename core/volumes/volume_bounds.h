#pragma once
// The bounds every document of a vault keeps (the live one and each volume),
// and the shares of them at which years move.
#include <cstddef>

#include "vault/document.h"

namespace sarn::volumes {

// The JSON text of one document, in bytes (what sealing refuses above).
inline constexpr std::size_t kMaxDocumentBytes = 5242880;
// Records of one document.
inline constexpr std::size_t kMaxDocumentRecords = static_cast<std::size_t>(kMaxRecords);

// The live document passing this share of either bound moves its oldest
// closed year into a volume.
inline constexpr double kMoveShare = 0.6;
// A volume is filled to at most this share of either bound, so that edits of
// its entries (a split adds one) never push it over.
inline constexpr double kFillShare = 0.8;
// The current year and this many before it always stay live.
inline constexpr int kOpenPreviousYears = 1;

}  // namespace sarn::volumes

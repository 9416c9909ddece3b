#pragma once
// Names for comparison and URL-friendly slugs.
#include <string>
#include <string_view>

#include "vault/state.h"

namespace sarn {

// Compatibility form for comparing names: NFD, combining marks U+0300 to
// U+036F removed, đ/Đ → d, ł/Ł → l, ß → ss, ø/Ø → o, lower case, white-space
// runs to one space, trimmed.
std::string normalizeText(std::string_view text);

// normalizeText, "&" as a space, runs outside a-z0-9 to one "-", no "-" at
// either end, at most `maxLength` characters; "untitled" when nothing is left.
std::string slugify(std::string_view text, int maxLength = 60);

// The wanted slug (or "untitled"), with "-2", "-3" … appended until no record
// in the slug space of `type` uses it as its slug or note slug. The record
// `ignoreId` (if any) does not count.
std::string uniqueSlug(const VaultState& state, std::string_view type, std::string_view wanted,
                       std::string_view ignoreId = {});

}  // namespace sarn

#pragma once
// How todo texts and record titles are cut in toasts and activity lines.
#include <string>
#include <string_view>

namespace sarn::todo {

// A todo text longer than 32 characters: its first 31, trailing spaces
// dropped, and "…".
std::string shortText(std::string_view text);

// A title longer than 48 characters: its first 47 and "…".
std::string shortTitle(std::string_view title);

// Cuts `text` to its first `keep` characters (UTF-16 code units, never
// splitting a surrogate pair or a UTF-8 sequence) when it is longer than `max`.
std::string cutText(std::string_view text, std::size_t max, std::size_t keep, bool trimEnd);

}  // namespace sarn::todo

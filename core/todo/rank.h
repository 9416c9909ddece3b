#pragma once
// Rank keys: text keys whose plain byte order is the order of todos. A key is
// an integer part, whose length its first character fixes, followed by an
// optional fraction; between any two keys there is room for another one.
//
// Keys are written by other clients of the vault too, so the digits, the
// heads and every key produced here must stay exactly as they are.
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::todo {

// The 62 digits, in code order.
inline constexpr std::string_view kRankDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// A stored rank holds at most this many digits.
inline constexpr std::size_t kMaxRankLength = 64;

// Whether `key` may be stored: 1 to 64 digits, a readable integer part, not
// the smallest integer, and a fraction that does not end in "0".
bool isValidRank(std::string_view key);

// The key strictly between `a` and `b` (either may be open). When both are
// given and `a` is not below `b`, `b` counts as open. Throws
// std::invalid_argument with "invalid rank head {c}", "invalid rank {key}",
// "rank underflow", "rank overflow", or "rank too long" when the only keys
// between the two are longer than a stored rank may be.
std::string rankBetween(std::optional<std::string_view> a, std::optional<std::string_view> b);

// The rank of a todo stored without one: "a0", the identifier's key with every
// character outside the digits read as "0", cut or padded with "0" to 26
// characters, then "V".
std::string implicitRank(std::string_view id);

// The stored rank of an item's task when it is valid, else its implicit rank.
std::string effectiveRank(const Json& item);

// Todo order: by effective rank, then by identifier, so two todos whose
// implicit ranks coincide still have one stable order.
bool rankedBefore(const Json& a, const Json& b);

// The rank a new todo gets so it sorts first: the key before the smallest
// effective rank of all todos in the state ("a0" when there are none).
std::string firstRank(const VaultState& state);

}  // namespace sarn::todo

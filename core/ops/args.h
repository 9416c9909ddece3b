/*
 * Looks up op arguments by key without throwing on a missing key, so an op can read first and
 * validate afterwards.
 */
#pragma once
// Reading op arguments: absent or mistyped arguments read as empty.
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace sarn::ops {

// An explicit null counts as not given.
inline bool hasArg(const Json& args, std::string_view key) {
  return args.is_object() && args.contains(std::string(key)) && !args[std::string(key)].is_null();
}

inline const Json& argValue(const Json& args, std::string_view key) {
  // The static null outlives the call, so a reference to it stays valid. A reference to a found
  // value lives only as long as args.
  static const Json null;
  if (!args.is_object()) return null;
  auto it = args.find(std::string(key));
  return it == args.end() ? null : *it;
}

inline std::string argText(const Json& args, std::string_view key) {
  const Json& v = argValue(args, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Keeps missing apart from empty text, which argText merges.
inline std::optional<std::string> argOptText(const Json& args, std::string_view key) {
  const Json& v = argValue(args, key);
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace sarn::ops

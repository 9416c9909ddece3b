#pragma once
// Strict sameness of two JSON values: the same kinds (unsigned, signed and
// floating numbers apart, the sign of zero included), the same keys in the
// same order, the same items. `==` on Json is looser: it compares numbers
// across kinds and ignores key order.
#include <cmath>
#include <cstddef>

#include "json/json.h"

namespace sarn {

inline bool sameJson(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
      if (x.key() != y.key() || !sameJson(x.value(), y.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!sameJson(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

}  // namespace sarn

/*
 * Removes undefined keys from a record value and compares two values as if such keys were not
 * there.
 */
#include "records/values.h"

namespace sarn {

// Only the top level is cleaned; undefined values inside nested objects stay.
Json dropUndefined(const Json& object) {
  if (!object.is_object()) return object;
  Json out = Json::object();
  for (auto it = object.begin(); it != object.end(); ++it)
    if (!isUndefined(it.value())) out[it.key()] = it.value();
  return out;
}

namespace {
size_t definedKeys(const Json& object) {
  size_t n = 0;
  for (const auto& v : object) n += isUndefined(v) ? 0 : 1;
  return n;
}
}  // namespace

bool deepEqual(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    // Numbers are handled before the type check so that 1 equals 1.0. Two integers are compared as
    // integers, which keeps digits a double would lose.
    if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
    return a == b;
  }
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!deepEqual(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // With equal counts of defined keys, walking `a` alone is enough: `b` can have no extra key.
    if (definedKeys(a) != definedKeys(b)) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (isUndefined(it.value())) continue;
      auto other = b.find(it.key());
      if (other == b.end() || isUndefined(*other) || !deepEqual(it.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace sarn

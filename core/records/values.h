#pragma once
// Record values as JSON. JSON has no `undefined`; inside the core a key that
// is to be left out holds the discarded value (`undefinedValue()`), which
// `dropUndefined` removes and `deepEqual` treats as absent.
#include "json/json.h"

namespace sarn {

inline Json undefinedValue() { return Json(Json::value_t::discarded); }
inline bool isUndefined(const Json& v) { return v.is_discarded(); }

// The object without its keys that hold undefined (a non-object is returned as is).
Json dropUndefined(const Json& object);

// Structural equality: arrays element by element, objects key by key in any
// order, with keys holding undefined treated as absent; numbers by value.
bool deepEqual(const Json& a, const Json& b);

}  // namespace sarn

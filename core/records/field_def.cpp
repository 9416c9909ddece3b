// fieldDef forwards to the record schemas' field descriptors. Until the
// schemas provide `fieldDescriptor(type, key)` in schemas/fields.h, every
// lookup answers nothing.
#include <optional>
#include <string>
#include <type_traits>

#include "records/display.h"

#if __has_include("schemas/fields.h")
#include "schemas/fields.h"
#endif

namespace sarn {
namespace {

template <class T>
std::optional<Json> asJson(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    if (!value) return std::nullopt;
    return asJson(*value);
  } else if constexpr (requires { value.has_value(); *value; }) {
    if (!value.has_value()) return std::nullopt;
    return asJson(*value);
  } else if constexpr (requires { value.toJson(); }) {
    return Json(value.toJson());
  } else {
    const Json j(value);
    if (j.is_null()) return std::nullopt;
    return j;
  }
}

template <class S>
std::optional<Json> lookupDescriptor(const S& type, const S& key) {
  if constexpr (requires { fieldDescriptor(type, key); }) {
    return asJson(fieldDescriptor(type, key));
  } else {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Json> fieldDef(std::string_view type, std::string_view key) {
  return lookupDescriptor(std::string(type), std::string(key));
}

}  // namespace sarn

// fieldDef: the record schemas' editor field descriptor of a type's field.
#include "records/display.h"
#include "schemas/fields.h"

namespace sarn {

std::optional<Json> fieldDef(std::string_view type, std::string_view key) {
  const FieldDescriptor* d = fieldDescriptor(type, key);
  if (!d) return std::nullopt;
  return d->toJson();
}

}  // namespace sarn

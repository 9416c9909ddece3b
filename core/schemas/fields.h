#pragma once
// Field descriptors: the fields each record type's editors show and the
// generic property operation parses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace sarn {

enum class FieldKind {
  Text, Longtext, Email, Phone, Url, Number, Money, Date, Datetime, Time, Bool, Tags,
  Select, Relation, Daterange, Computed
};

// The word of a kind ("text", "longtext", … "computed").
const char* fieldKindName(FieldKind kind);

struct FieldDescriptor {
  std::string key;
  std::string label;
  FieldKind kind = FieldKind::Text;
  std::vector<std::string> options;  // select: the choices
  std::string dynamicOptions;        // select: "categories" for the settings' category list
  std::string unit;
  std::string placeholder;
  std::vector<std::string> to;  // relation: allowed target types
  bool many = false;
  bool readonly = false;
  std::optional<bool> context;  // false: not offered as context

  // {key, label, kind, options?, dynamicOptions?, unit?, placeholder?, to?, many?, readonly?, context?}
  Json toJson() const;
};

struct TypeFields {
  std::vector<std::string> shown;  // fields shown by default
  std::vector<FieldDescriptor> fields;
};

// The descriptors of a type (empty for types without any), or nullptr for a
// type that has no schema at all.
const TypeFields* typeFields(std::string_view type);

// The descriptor of one field of a type, or nullptr.
const FieldDescriptor* fieldDescriptor(std::string_view type, std::string_view key);

// {shown: […], fields: [descriptor…]} of a type; null for an unknown type.
Json typeFieldsJson(std::string_view type);

}  // namespace sarn

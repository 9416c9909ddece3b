#pragma once
// The schema of every record type and `validateRecord`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "schemas/shape.h"

namespace sarn {

// Nothing when the record passes the schema of its type; otherwise why not:
// "unknown type {type}" when the type has no schema, else its first three
// issues, each "{field path}: {message}", joined by "; ".
std::optional<std::string> validateRecord(const Json& record);

namespace schema {

// The compiled shape of a record type, or nullptr when the type has none.
const Shape* recordSchema(std::string_view type);
// Every type that has a schema, in a fixed order.
const std::vector<std::string>& schemaTypes();
// Up to `limit` issues of a record against its type's schema (empty: passes).
std::vector<Issue> recordIssues(const Json& record, std::size_t limit = 3);

}  // namespace schema
}  // namespace sarn

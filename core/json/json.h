#pragma once
// JSON values of the core. Objects keep insertion order, and `stringify`
// writes exactly the bytes JavaScript's JSON.stringify writes for the same
// value, so stored vaults and `expected` comparisons agree across the boundary.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace sarn {

using Json = nlohmann::ordered_json;

// JSON.stringify(value) with no indentation.
std::string stringify(const Json& value);

// JSON.stringify(value, null, indent): `indent` spaces per level (0 = compact).
std::string stringify(const Json& value, int indent);

// Appends JSON.stringify(value) to `out`.
void appendJson(std::string& out, const Json& value);

// Appends JSON.stringify(text) for a string to `out`.
void appendQuoted(std::string& out, std::string_view text);

// Number::toString for a double, as JavaScript writes it ("1", "0.1", "1e-7", "1e+21").
std::string numberText(double value);

// Parses JSON text; throws JsonParseError with a one-line message on bad input.
Json parseJson(std::string_view text);

struct JsonParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sarn

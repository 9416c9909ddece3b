#pragma once
// The ID-number guard's test: whether a text holds an identity, tax or
// registration number (the passport / ID-card, tax number, registration number,
// VAT ID and keyed-number patterns, and a valid 13-digit personal number).
#include <string>

namespace sarn::ops {

bool idNumberIn(const std::string& text);

// Whether a 13-digit personal identity number passes its day, month and control-digit check.
bool personalNumberValid(const std::string& digits);

}  // namespace sarn::ops

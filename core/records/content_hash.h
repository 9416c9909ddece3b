#pragma once
#include <string>
#include <string_view>

namespace sarn {

// SHA-1 of the bytes, as 40 lower-case hexadecimal digits.
std::string sha1Hex(std::string_view bytes);

// The Git blob object id of a text: SHA-1 over "blob {byte length}\0{text}".
std::string contentHash(std::string_view text);

}  // namespace sarn

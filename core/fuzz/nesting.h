#pragma once
// Copying, comparing and writing JSON values recurse once per nesting level,
// so text nested thousands of levels deep exhausts the stack whatever the code
// under test does. Fuzz targets leave such inputs out; parseJson's own nesting
// limit is what keeps them out of the product. Brackets are counted even
// inside strings, so this errs on the side of leaving an input out.
#include <string_view>

namespace sarn::fuzz {

inline bool nestedTooDeep(std::string_view text, int limit = 512) {
  int depth = 0;
  for (char c : text) {
    if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace sarn::fuzz

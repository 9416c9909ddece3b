#pragma once
// Record colours (projects, places).
#include <array>
#include <string_view>

namespace sarn {

inline constexpr std::array<std::string_view, 9> kPalette{"blue",  "plum",  "crimson", "brown", "teal",
                                                          "orange", "amber", "green",   "gray"};

// The first six colours, in the order new projects take them.
inline constexpr std::array<std::string_view, 6> kProjectColourRotation{"blue", "plum",  "crimson",
                                                                        "brown", "teal", "orange"};

inline bool isPaletteColour(std::string_view colour) {
  for (auto c : kPalette)
    if (c == colour) return true;
  return false;
}

}  // namespace sarn

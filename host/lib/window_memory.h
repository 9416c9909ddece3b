#pragma once
// The main window's size, position and maximized state, kept between starts
// in a small JSON file in the host's data folder. Reading never fails: a
// missing or damaged file, or numbers out of reason, give nothing.
#include <optional>
#include <string>
#include <vector>

namespace sarn::host {

struct WindowMemory {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool operator==(const WindowMemory&) const = default;
};

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

std::optional<WindowMemory> parseWindowMemory(const std::string& text);
std::string windowMemoryText(const WindowMemory& memory);

std::optional<WindowMemory> readWindowMemory(const std::string& path);
// Written to a temporary file beside it and renamed over it: a crash leaves
// the old file or the new one. False when it could not be written.
bool writeWindowMemory(const std::string& path, const WindowMemory& memory);

struct Placement {
  int width = 0;
  int height = 0;
  // The position, unless the remembered one is off every screen.
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
};

// Where to open: the remembered size, never below the minimum nor beyond the
// largest screen; the remembered position when enough of the title row (at
// least 48 × 24 pixels of its top edge) lies on some screen.
Placement placeWindow(const WindowMemory& memory, const std::vector<ScreenArea>& screens, int minWidth,
                      int minHeight);

}  // namespace sarn::host

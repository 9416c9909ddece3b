/*
 * Turns the remembered window geometry into JSON and back, and into a placement on the current
 * screens. Parsing rejects the whole record if one number is unusable, so callers get a complete
 * record or nothing. Placement then fits the size first, because the test for a reachable position
 * uses the fitted width.
 */
#include "window_memory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace sarn::host {
namespace {

constexpr int kLimit = 100000;  // pixels; anything beyond is not a real window

// A missing key, text or a fraction gives nothing. The range is checked before the cast to int, so
// the sums in placeWindow stay small.
std::optional<int> intAt(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  const auto v = it->get<long long>();
  if (v < -kLimit || v > kLimit) return std::nullopt;
  return static_cast<int>(v);
}

// Length shared by two ranges: 0 to 100 and 60 to 200 share 40; ranges that only touch share 0.
int overlap(int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

std::optional<WindowMemory> parseWindowMemory(const std::string& text) {
  // With exceptions off, broken JSON comes back as a discarded value.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto x = intAt(j, "x"), y = intAt(j, "y"), width = intAt(j, "width"), height = intAt(j, "height");
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  const auto maximized = j.find("maximized");
  return WindowMemory{*x, *y, *width, *height,
                      maximized != j.end() && maximized->is_boolean() && maximized->get<bool>()};
}

std::string windowMemoryText(const WindowMemory& m) {
  return nlohmann::json{{"x", m.x}, {"y", m.y}, {"width", m.width}, {"height", m.height}, {"maximized", m.maximized}}
             .dump() +
         "\n";
}

std::optional<WindowMemory> readWindowMemory(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parseWindowMemory(text.str());
}

bool writeWindowMemory(const std::string& path, const WindowMemory& memory) {
  const std::string temporary = path + ".tmp";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << windowMemoryText(memory);
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

Placement placeWindow(const WindowMemory& memory, const std::vector<ScreenArea>& screens, int minWidth,
                      int minHeight) {
  int maxWidth = 0, maxHeight = 0;
  for (const auto& s : screens) {
    maxWidth = std::max(maxWidth, s.width);
    maxHeight = std::max(maxHeight, s.height);
  }
  Placement place;
  place.maximized = memory.maximized;
  // The minimum is applied last, so it wins over a smaller screen. With no screens the remembered
  // size is not capped.
  place.width = std::max(minWidth, maxWidth > 0 ? std::min(memory.width, maxWidth) : memory.width);
  place.height = std::max(minHeight, maxHeight > 0 ? std::min(memory.height, maxHeight) : memory.height);
  for (const auto& s : screens) {
    // The top edge of the window, where it is grabbed to move it.
    const int across = overlap(memory.x, memory.x + place.width, s.x, s.x + s.width);
    const int down = overlap(memory.y, memory.y + 24, s.y, s.y + s.height);
    // The strip is 24 pixels high, so all of it must lie within one screen: a window at y = -1 on
    // a screen starting at 0 gets 23 and loses its position.
    if (across >= 48 && down >= 24) {
      place.x = memory.x;
      place.y = memory.y;
      break;
    }
  }
  return place;
}

}  // namespace sarn::host

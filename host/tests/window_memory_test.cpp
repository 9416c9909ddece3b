// The window's remembered size and place: what is read back from the file,
// and where the window opens on the screens there are now.
#include "window_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace sarn::host {
namespace {

// Positions may be negative, as with y at -10, but sizes must be above zero and below some upper
// limit. A missing maximized reads as false, while the four numbers are required and must be
// whole. No minimum size applies here: 300 by 200 is accepted, and enlarging is left to
// placeWindow.
TEST(WindowMemory, ReadsOnlyWhatMakesSense) {
  const WindowMemory good{40, -10, 1200, 800, true};
  EXPECT_EQ(parseWindowMemory(windowMemoryText(good)), good);
  EXPECT_EQ(parseWindowMemory(R"({"x":1,"y":2,"width":300,"height":200})"), (WindowMemory{1, 2, 300, 200, false}));
  for (const char* bad : {"", "not json", "[]", R"({"x":1,"y":2,"width":300})", R"({"x":1,"y":2,"width":0,"height":9})",
                          R"({"x":1,"y":2,"width":300,"height":-5})", R"({"x":"1","y":2,"width":300,"height":200})",
                          R"({"x":1.5,"y":2,"width":300,"height":200})", R"({"x":1,"y":2,"width":9999999,"height":200})"})
    EXPECT_EQ(parseWindowMemory(bad), std::nullopt) << bad;
}

TEST(WindowMemory, WritesWholeFilesAndReadsThemBack) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("sarn-window-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "window.json").string();
  EXPECT_EQ(readWindowMemory(path), std::nullopt);
  const WindowMemory memory{100, 80, 1000, 700, false};
  ASSERT_TRUE(writeWindowMemory(path, memory));
  EXPECT_EQ(readWindowMemory(path), memory);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // The unnamed stream closes at the end of this statement, so the broken text is on disk before
  // the next read.
  std::ofstream(path) << "{\"x\":";  // cut short
  EXPECT_EQ(readWindowMemory(path), std::nullopt);
  // A missing parent folder isn't created; the write reports false.
  EXPECT_FALSE(writeWindowMemory((dir / "missing" / "window.json").string(), memory));
  std::filesystem::remove_all(dir);
}

// Size and position are settled separately: a position that can't be used is dropped, but the size
// stays. With x at 1900 on a screen 1920 wide just 20 columns would show, so that position goes.
// Sizes are held between the 480 by 360 minimum and the screen, turning 5000 by 3000 into 1920 by
// 1080.
TEST(WindowMemory, OpensOnAScreenAtASizeThatFits) {
  const std::vector<ScreenArea> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    WindowMemory memory;
    std::vector<ScreenArea> screens;
    // Lists width and height before x and y, the reverse of WindowMemory, so the numbers in a case
    // swap places between the two.
    Placement want;
  } cases[] = {
      {"where it was", {100, 80, 1000, 700, false}, two, {1000, 700, 100, 80, false}},
      {"on the second screen", {2000, 50, 1000, 700, true}, two, {1000, 700, 2000, 50, true}},
      {"its screen is gone", {2000, 50, 1000, 700, false}, {{0, 0, 1920, 1080}}, {1000, 700, std::nullopt, std::nullopt, false}},
      {"title row above the screen", {100, -60, 1000, 700, false}, two, {1000, 700, std::nullopt, std::nullopt, false}},
      {"barely on the edge", {1900, 100, 1000, 700, false}, {{0, 0, 1920, 1080}}, {1000, 700, std::nullopt, std::nullopt, false}},
      {"larger than any screen", {0, 0, 5000, 3000, false}, two, {1920, 1080, 0, 0, false}},
      {"smaller than the minimum", {10, 10, 200, 100, false}, two, {480, 360, 10, 10, false}},
      {"no screens known", {10, 10, 900, 600, false}, {}, {900, 600, std::nullopt, std::nullopt, false}},
  };
  for (const auto& c : cases) {
    const Placement got = placeWindow(c.memory, c.screens, 480, 360);
    EXPECT_EQ(got.width, c.want.width) << c.what;
    EXPECT_EQ(got.height, c.want.height) << c.what;
    EXPECT_EQ(got.x, c.want.x) << c.what;
    EXPECT_EQ(got.y, c.want.y) << c.what;
    EXPECT_EQ(got.maximized, c.want.maximized) << c.what;
  }
}

}  // namespace
}  // namespace sarn::host

/*
 * Checks how a suggested download name turns into a path that no existing file occupies. The
 * suggestion is first cut down to one file name, then numbered until a callback reports the path
 * free, and the final path is reported to the page as JSON.
 */
#include <gtest/gtest.h>

#include <set>

#include "downloads.h"

namespace sarn::host {
namespace {

TEST(Downloads, NamesAreOnePlainFileName) {
  // Both kinds of slash separate and the last part is kept; when that part is empty or "..",
  // "download" stands in.
  const std::pair<const char*, const char*> cases[] = {
      {"sarn-time-2026-12-15.velto", "sarn-time-2026-12-15.velto"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.csv", "c.csv"},
      {"line\nbreak.csv", "linebreak.csv"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(safeDownloadName(suggested), expected) << suggested;
}

TEST(Downloads, AnExistingFileIsNeverTheDestination) {
  std::set<std::string> files = {"/d/sarn-time-2026-12-15.velto", "/d/sarn-time-2026-12-15 (1).velto",
                                 "/d/time-2026-10-19-2026-10-25.csv", "/d/notes", "/d/.profile"};
  // The set plays the disk, so no real files are touched.
  const auto exists = [&files](const std::string& path) { return files.count(path) > 0; };
  EXPECT_EQ(freeDownloadPath("/d", "new.csv", exists), "/d/new.csv");
  // The plain name and (1) are taken, which leaves (2); the folder's trailing slash is not
  // doubled.
  EXPECT_EQ(freeDownloadPath("/d/", "sarn-time-2026-12-15.velto", exists), "/d/sarn-time-2026-12-15 (2).velto");
  EXPECT_EQ(freeDownloadPath("/d", "time-2026-10-19-2026-10-25.csv", exists),
            "/d/time-2026-10-19-2026-10-25 (1).csv");
  EXPECT_EQ(freeDownloadPath("/d", "notes", exists), "/d/notes (1)");
  // A leading dot starts no extension, so the number goes at the end.
  EXPECT_EQ(freeDownloadPath("/d", ".profile", exists), "/d/.profile (1)");
}

TEST(Downloads, TheSavedEventCarriesThePathAsJson) {
  EXPECT_EQ(downloadSavedDetail("/home/a/\"x\".csv"), R"({"path":"/home/a/\"x\".csv"})");
}

}  // namespace
}  // namespace sarn::host

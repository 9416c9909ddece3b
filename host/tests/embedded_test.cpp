/*
 * Checks the table of compressed files that the interface is served from. It is first compared
 * with the fixture folder on disk, then the steps of a request are tried: finding the entry for an
 * address, choosing the MIME type from its path, decompressing it and adding the policy header to
 * HTML. The last case feeds in damaged entries to show that a failed decompression becomes an
 * error status.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "embedded.h"

namespace sarn::host {
extern const EmbeddedTable kFixtureFiles;
namespace {

namespace fs = std::filesystem;

std::string readFixture(const fs::path& path) {
  // Binary mode keeps the bytes as they are on disk, which the comparison needs. A file that
  // cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(EmbeddedTable, HoldsEveryFixtureFileCompressedAndRoundTrips) {
  const fs::path root = SARN_HOST_FIXTURE_DIR;
  std::size_t onDisk = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++onDisk;
    // Table keys begin with a slash and use forward slashes on every platform, as in
    // "/assets/app-1a2b.js".
    const std::string key = "/" + fs::relative(entry.path(), root).generic_string();
    const EmbeddedFile* file = kFixtureFiles.find(key);
    ASSERT_NE(file, nullptr) << key;
    const auto plain = decompress(*file);
    ASSERT_TRUE(plain) << key;
    EXPECT_EQ(*plain, readFixture(entry.path())) << key;
  }
  // Each file on disk was found above, so equal counts mean the table holds no extra entries.
  EXPECT_EQ(kFixtureFiles.count, onDisk);
  // The strict comparison proves both ascending order and the absence of duplicate paths. Starting
  // at 1 keeps i - 1 in range.
  for (std::size_t i = 1; i < kFixtureFiles.count; ++i) {
    EXPECT_LT(kFixtureFiles.files[i - 1].path, kFixtureFiles.files[i].path);
  }
}

TEST(EmbeddedTable, RequestsFallBackToHtmlThenIndexThenTheEntryPage) {
  // The query and fragment are dropped and percent escapes decoded before the lookup. A missing
  // asset also ends at the entry page, so a wrong script address yields HTML and not a 404.
  struct Case {
    const char* request;
    const char* served;
  } cases[] = {
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js"},
      {"/assets/app-1a2b.js?v=2#top", "/assets/app-1a2b.js"},
      {"/assets/with%20space.txt", "/assets/with space.txt"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/time/week", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
  };
  for (const auto& c : cases) {
    const EmbeddedFile* file = resolveRequest(kFixtureFiles, c.request);
    ASSERT_NE(file, nullptr) << c.request;
    EXPECT_EQ(file->path, c.served) << c.request;
  }

  // Without an entry page the last fallback has nothing to return, and only then does a request
  // get 404.
  const EmbeddedTable empty{nullptr, 0};
  EXPECT_EQ(resolveRequest(empty, "/index.html"), nullptr);
  EXPECT_EQ(serve(empty, "/", "policy").status, 404);
}

TEST(EmbeddedTable, MimeTypesFollowTheExtension) {
  // Letter case in the extension is ignored, and a dot in a folder name, as in "/dir.v2/file",
  // does not count as one.
  struct Case {
    const char* path;
    const char* mime;
  } cases[] = {
      {"/index.html", "text/html"},        {"/assets/app-1a2b.js", "text/javascript"},
      {"/assets/app.CSS", "text/css"},     {"/brand/mark.svg", "image/svg+xml"},
      {"/brand/icon-16.png", "image/png"}, {"/brand/favicon.ico", "image/x-icon"},
      {"/fonts/inter.woff2", "font/woff2"}, {"/fonts/LICENSE.txt", "text/plain"},
      {"/manifest.webmanifest", "application/manifest+json"}, {"/core.wasm", "application/wasm"},
      {"/data.json", "application/json"},  {"/fonts/LICENSE", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mimeTypeFor(c.path), c.mime) << c.path;
}

TEST(EmbeddedTable, OnlyHtmlResponsesCarryThePolicyHeader) {
  // No file matches, so the entry page answers with 200. The header follows the type of the file
  // served, not the address asked for.
  const auto page = serve(kFixtureFiles, "/nowhere", "default-src 'none'");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.mimeType, "text/html");
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
  EXPECT_EQ(page.headers[0].second, "default-src 'none'");
  EXPECT_NE(page.body.find("Sarn Time fixture"), std::string::npos);

  for (const char* path : {"/assets/app-1a2b.js", "/assets/app-1a2b.css", "/brand/icon-16.png",
                           "/fonts/inter-latin.woff2"}) {
    const auto file = serve(kFixtureFiles, path, "default-src 'none'");
    EXPECT_EQ(file.status, 200) << path;
    EXPECT_TRUE(file.headers.empty()) << path;
  }
}

TEST(EmbeddedTable, DamagedStreamsAreNotServed) {
  const EmbeddedFile& good = *kFixtureFiles.find("/index.html");
  std::vector<unsigned char> bytes(good.data, good.data + good.size);
  // XOR with a nonzero value is certain to change the byte. It is done on a copy because the
  // table's own data is const.
  bytes[bytes.size() / 2] ^= 0x5a;
  const EmbeddedFile damaged{"/index.html", bytes.data(), bytes.size(), good.plainSize};
  const EmbeddedFile truncated{"/index.html", good.data, good.size / 2, good.plainSize};
  // The stream itself is intact here; only the recorded plain size is one too large, so the length
  // has to be checked as well.
  const EmbeddedFile wrongSize{"/index.html", good.data, good.size, good.plainSize + 1};
  for (const EmbeddedFile* file : {&damaged, &truncated, &wrongSize}) {
    // A table of one entry lets "/" resolve to the bad file, so the 500 comes from decompression
    // and not from the lookup.
    const EmbeddedTable table{file, 1};
    const auto served = serve(table, "/", "policy");
    EXPECT_EQ(served.status, 500);
    EXPECT_TRUE(served.headers.empty());
  }
}

}  // namespace
}  // namespace sarn::host

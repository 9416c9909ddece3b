#pragma once
// The interface files compiled into the executable. Each file is stored
// Brotli-compressed; it is decompressed when served.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sarn::host {

struct EmbeddedFile {
  std::string_view path;        // absolute, "/assets/app-1a2b.js"
  const unsigned char* data;    // Brotli stream
  std::size_t size;             // bytes of the Brotli stream
  std::size_t plainSize;        // bytes once decompressed
};

// Sorted by path; written by the sarn-embed tool at build time.
struct EmbeddedTable {
  const EmbeddedFile* files;
  std::size_t count;

  const EmbeddedFile* find(std::string_view path) const;
};

// The file a request path is answered with: the path itself, then path +
// ".html", then path + "/index.html", then "/index.html". Query and fragment
// are ignored and percent escapes decoded. Null only if the table has no
// "/index.html" either.
const EmbeddedFile* resolveRequest(const EmbeddedTable& table, std::string_view requestPath);

// MIME type by file extension; "application/octet-stream" when unknown.
std::string_view mimeTypeFor(std::string_view path);

// The plain bytes of a file, or nothing if its stream is damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);

struct ServedFile {
  int status = 200;
  std::string mimeType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The response to a request for `requestPath` on the app origin. HTML
// responses carry `contentSecurityPolicy` as a header. A missing table entry
// answers 404 and a damaged one 500, both as plain text.
ServedFile serve(const EmbeddedTable& table, std::string_view requestPath,
                 std::string_view contentSecurityPolicy);

}  // namespace sarn::host

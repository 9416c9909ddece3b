/*
 * Answers requests for interface files from a sorted table of Brotli streams. serve has
 * resolveRequest decode the path and try several table keys, decompresses the match, and adds the
 * MIME type and, for HTML, the policy header. Nothing is cached, so each request decompresses its
 * file again. The lookup is a binary search and depends on the table being in byte order of the
 * paths.
 */
#include "embedded.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace sarn::host {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Query and fragment are cut before decoding, so an escaped %3F stays part of the path. "%20"
// gives 2 * 16 + 0 = 32, a space; an escape without two hex digits is kept as it stands. The
// result starts with "/", as the table's paths do.
std::string decodePath(std::string_view raw) {
  raw = raw.substr(0, raw.find_first_of("?#"));
  std::string out;
  out.reserve(raw.size() + 1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size()) {
      const int hi = hexValue(raw[i + 1]);
      const int lo = hexValue(raw[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(raw[i]);
  }
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

std::string lowerExtension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

ServedFile plainText(int status, std::string body) {
  ServedFile out;
  out.status = status;
  out.mimeType = "text/plain";
  out.body = std::move(body);
  return out;
}

}  // namespace

const EmbeddedFile* EmbeddedTable::find(std::string_view path) const {
  const EmbeddedFile* end = files + count;
  // The search gives the first path not less than the key, which may be a neighbour or the end,
  // hence the equality test below.
  const EmbeddedFile* it = std::lower_bound(
      files, end, path, [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
  return it != end && it->path == path ? it : nullptr;
}

const EmbeddedFile* resolveRequest(const EmbeddedTable& table, std::string_view requestPath) {
  const std::string path = decodePath(requestPath);
  if (const auto* file = table.find(path)) return file;
  // "/about/" goes on to "/about.html" and then "/about/index.html"; "/" shrinks to an empty base
  // and so reaches "/index.html".
  std::string base = path;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (const auto* file = table.find(base + ".html")) return file;
  if (const auto* file = table.find(base + "/index.html")) return file;
  // An unknown path ends at the start page with status 200, so a missing script arrives as HTML
  // rather than as a 404.
  return table.find("/index.html");
}

std::string_view mimeTypeFor(std::string_view path) {
  struct Entry {
    std::string_view ext;
    std::string_view mime;
  };
  static constexpr std::array<Entry, 22> kTypes = {{
      {"html", "text/html"},          {"htm", "text/html"},
      {"js", "text/javascript"},      {"mjs", "text/javascript"},
      {"css", "text/css"},            {"json", "application/json"},
      {"map", "application/json"},    {"webmanifest", "application/manifest+json"},
      {"wasm", "application/wasm"},   {"svg", "image/svg+xml"},
      {"png", "image/png"},           {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},         {"gif", "image/gif"},
      {"webp", "image/webp"},         {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},        {"woff", "font/woff"},
      {"ttf", "font/ttf"},            {"otf", "font/otf"},
      {"txt", "text/plain"},          {"xml", "application/xml"},
  }};
  const std::string ext = lowerExtension(path);
  for (const auto& entry : kTypes) {
    if (entry.ext == ext) return entry.mime;
  }
  return "application/octet-stream";
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.plainSize, '\0');
  // Holds the buffer's capacity going in and the bytes written coming out. A stream longer than
  // plainSize fails for lack of room, and a shorter one fails the size comparison.
  std::size_t decoded = out.size();
  const auto result = BrotliDecoderDecompress(file.size, file.data, &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.plainSize) return std::nullopt;
  return out;
}

ServedFile serve(const EmbeddedTable& table, std::string_view requestPath,
                 std::string_view contentSecurityPolicy) {
  const EmbeddedFile* file = resolveRequest(table, requestPath);
  if (file == nullptr) return plainText(404, "Not found");
  auto body = decompress(*file);
  if (!body) return plainText(500, "Damaged interface file " + std::string(file->path));
  ServedFile out;
  // The type comes from the file found, not from the request: "/about" answered by "/about.html"
  // is text/html and so gets the policy.
  out.mimeType = std::string(mimeTypeFor(file->path));
  out.body = std::move(*body);
  if (out.mimeType == "text/html") {
    out.headers.emplace_back("Content-Security-Policy", std::string(contentSecurityPolicy));
  }
  return out;
}

}  // namespace sarn::host

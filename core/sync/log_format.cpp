/*
 * Reads, writes and compacts the text log in which field changes are stored. A header line names
 * the format version; each further line holds a CRC-32 in hex, a space and the change as JSON.
 * `appendRecord` and `parseRecord` are the two sides of that line format and must change together.
 * `readLog` can resume where an earlier read stopped, and `compactLog` reads a whole log and
 * rewrites it with the superseded changes left out.
 */
#include "sync/log_format.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace sarn::sync {

namespace {

constexpr std::string_view kMagic = "sarn-sync-log ";

std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Runs one byte through eight steps of the reflected CRC-32 polynomial, so that `crc32` needs
    // one lookup per byte.
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

std::string hex8(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

std::optional<std::uint32_t> parseHex8(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

std::optional<FieldChange> parseRecord(std::string_view line) {
  // Eight hex digits, a space and at least one byte of JSON. The length test comes first because
  // `line[8]` would otherwise read past a short line.
  if (line.size() < 10 || line[8] != ' ') return std::nullopt;
  auto sum = parseHex8(line.substr(0, 8));
  std::string_view body = line.substr(9);
  if (!sum || *sum != crc32(body)) return std::nullopt;
  try {
    // A matching sum shows that the bytes are as written, not that they form a valid change, so
    // parse and field errors also count as damage.
    return FieldChange::fromJson(parseJson(body));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  static const auto table = makeTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string logHeader() { return std::string(kMagic) + std::to_string(kLogVersion) + "\n"; }

void appendRecord(std::string& log, const FieldChange& change) {
  // The sum covers the JSON without the newline. The reader splits on newlines, so the JSON must
  // stay on one line.
  const std::string json = stringify(change.toJson());
  log += hex8(crc32(json));
  log += ' ';
  log += json;
  log += '\n';
}

std::string writeLog(const std::vector<FieldChange>& changes) {
  std::string log = logHeader();
  for (const auto& c : changes) appendRecord(log, c);
  return log;
}

// A nonzero `from` skips the header check and must be the start of a line, such as the `consumed`
// of an earlier read. Beyond the end it is cut to the text's size and nothing is read.
LogRead readLog(std::string_view text, std::size_t from) {
  LogRead out;
  std::size_t pos = std::min(from, text.size());
  std::size_t line = 1;
  if (pos == 0) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      // A header still being copied, or not a log at all.
      const std::string_view head = text.substr(0, std::min(text.size(), kMagic.size()));
      // A proper beginning such as "sarn-sy", or an empty text, may still grow into a header;
      // "hello" cannot.
      if (kMagic.substr(0, head.size()) != head) out.error = "This file is not a Sarn Time sync log";
      else out.incomplete = true;
      return out;
    }
    const std::string_view header = text.substr(0, end);
    if (header.substr(0, kMagic.size()) != kMagic) {
      out.error = "This file is not a Sarn Time sync log";
      return out;
    }
    const std::string_view number = header.substr(kMagic.size());
    long long version = 0;
    // Nine digits at most keep the number from overflowing; signs and spaces are refused.
    bool digits = !number.empty() && number.size() <= 9 &&
                  std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits)
      for (char c : number) version = version * 10 + (c - '0');
    if (!digits || version < 1) {
      out.error = "This sync log names no format version";
      return out;
    }
    if (version > kLogVersion) {
      out.error = "This sync log was written in format " + std::to_string(version) +
                  ", which this version of Sarn Time cannot read (it reads format " + std::to_string(kLogVersion) +
                  "). Update Sarn Time on this computer.";
      return out;
    }
    pos = end + 1;
    line = 2;
  }
  out.consumed = pos;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    // `consumed` stays at the start of an unfinished line, so a later read from there sees it
    // whole. A damaged but finished line is passed over for good.
    if (end == std::string_view::npos) {
      out.incomplete = true;
      break;
    }
    if (auto c = parseRecord(text.substr(pos, end - pos))) out.changes.push_back(std::move(*c));
    else if (from == 0) out.notices.push_back("Skipped a damaged change on line " + std::to_string(line));
    else out.notices.push_back("Skipped a damaged change at byte " + std::to_string(pos));
    pos = end + 1;
    out.consumed = pos;
    ++line;
  }
  return out;
}

std::string compactLog(std::string_view text) {
  const LogRead read = readLog(text);
  // The latest presence stamp of each record, whether it was created or removed.
  std::map<std::string, Stamp> presence;
  for (const auto& c : read.changes)
    if (c.key == kPresence) {
      auto [it, fresh] = presence.try_emplace(c.id, c.at);
      if (!fresh && c.at > it->second) it->second = c.at;
    }
  std::map<std::pair<std::string, std::string>, const FieldChange*> latest;
  for (const auto& c : read.changes) {
    if (c.key != kPresence) {
      auto p = presence.find(c.id);
      // Older fields belong to an earlier life of the record. The comparison is strict because a
      // creation's fields share its presence stamp: with presence at 5, a title at 3 goes and one
      // at 5 stays.
      if (p != presence.end() && c.at < p->second) continue;
    }
    auto& slot = latest[{c.id, c.key}];
    // On equal stamps the change written first is kept.
    if (!slot || c.at > slot->at) slot = &c;
  }
  // These pointers lead into `read.changes`, so comparing two of them as the sort does gives their
  // order in the log.
  std::vector<const FieldChange*> kept;
  kept.reserve(latest.size());
  for (const auto& [key, c] : latest) kept.push_back(c);
  // In the order they were written: by stamp, then by position in the log.
  std::stable_sort(kept.begin(), kept.end(), [&](const FieldChange* a, const FieldChange* b) {
    if (a->at != b->at) return a->at < b->at;
    return a < b;
  });
  std::string log = logHeader();
  for (const auto* c : kept) appendRecord(log, *c);
  return log;
}

}  // namespace sarn::sync

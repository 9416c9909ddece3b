#pragma once
// The device log: the plain text of one device's appended changes (sealing
// happens outside; this is what a sealed file holds once opened).
//
//   sarn-sync-log 1\n                      header: the format version
//   {crc32:8 hex} {change as JSON}\n       one record per line, appended
//
// The checksum is CRC-32 (IEEE) of the JSON text. A record is complete only
// with its line end, so a file the sync tool has copied in part ends in an
// incomplete record, which the reader reports and waits for.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/changes.h"

namespace sarn::sync {

inline constexpr int kLogVersion = 1;

std::uint32_t crc32(std::string_view bytes);

// "sarn-sync-log 1\n"
std::string logHeader();
// Appends one record line.
void appendRecord(std::string& log, const FieldChange& change);
// A whole log: the header and one line per change.
std::string writeLog(const std::vector<FieldChange>& changes);

struct LogRead {
  std::vector<FieldChange> changes;  // every complete, sound record, in order
  std::vector<std::string> notices;  // one per damaged record skipped
  bool incomplete = false;           // the text ends inside a record (or the header): wait for more
  std::size_t consumed = 0;          // bytes of complete lines read; the next read may start here
  std::optional<std::string> error;  // the log cannot be read at all; nothing of it is applied
};

// Reads a log's text. `from` is a byte offset returned as `consumed` by an
// earlier read of the same log (the header is then not read again).
LogRead readLog(std::string_view text, std::size_t from = 0);

// The log rewritten as the latest value of each field it holds: later
// changes of one field replace earlier ones, and a field change older than
// the same log's latest create or removal of its record is dropped (it is
// void on every device). Merging the compacted log gives what merging the
// whole log gives. An incomplete last record is left out; damaged ones are
// dropped.
std::string compactLog(std::string_view text);

}  // namespace sarn::sync

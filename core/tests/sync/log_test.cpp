// The device log: what a partly copied, damaged or newer file does to the
// reader, and compaction, which must keep the merge result.
#include <gtest/gtest.h>

#include "sync/log_format.h"
#include "sync_fixtures.h"
#include "time/time_fixtures.h"

namespace sarn::sync {
namespace {

// The counter is 0 and the device is deva throughout, so changes built here are ordered by wall
// alone. Passing std::nullopt for v means the change carries no value, which is not the same as a
// JSON null.
FieldChange change(const std::string& id, const std::string& key, std::optional<Json> v, std::int64_t wall) {
  return {id, key, std::move(v), Stamp{wall, 0, "deva"}};
}

TEST(SyncLog, ReadsWhatWasWritten) {
  // The three changes differ in kind: a presence mark, a string whose quotes and line end must be
  // escaped because a record takes up one line, and a change without a value.
  const std::vector<FieldChange> changes{change("project:a", kPresence, Json(true), 1),
                                         change("project:a", "title", Json("Ä \"quoted\"\n"), 1),
                                         change("project:a", "rate", std::nullopt, 2)};
  const std::string log = writeLog(changes);
  const LogRead read = readLog(log);
  EXPECT_EQ(read.changes, changes);
  EXPECT_FALSE(read.incomplete);
  EXPECT_FALSE(read.error);
  // The consumed count is a byte offset into the text. It can be handed back to readLog as the
  // place to start, as done below.
  EXPECT_EQ(read.consumed, log.size());
  // Reading on from where the last read stopped gives only what was appended.
  std::string longer = log;
  appendRecord(longer, change("project:a", "color", Json("red"), 3));
  const LogRead more = readLog(longer, read.consumed);
  ASSERT_EQ(more.changes.size(), 1u);
  EXPECT_EQ(more.changes[0].key, "color");
}

TEST(SyncLog, WaitsForATruncatedRecordSkipsDamagedOnesAndRefusesNewerFormats) {
  std::string log = writeLog({change("project:a", "title", Json("One"), 1), change("project:a", "title", Json("Two"), 2),
                              change("project:a", "title", Json("Three"), 3)});
  // The log ends in a line end at size() - 1, so the search starts one byte before it and finds
  // the end of the line above. Adding 1 gives the offset of the first byte of the last record.
  const std::size_t lastLine = log.rfind('\n', log.size() - 2) + 1;

  struct Case {
    const char* name;
    std::string text;
    std::size_t changes;
    bool incomplete;
    const char* notice;  // "" for none
    const char* error;   // "" for none
  } cases[] = {
      {"cut inside the last record", log.substr(0, log.size() - 5), 2, true, "", ""},
      {"cut before the last line end", log.substr(0, log.size() - 1), 2, true, "", ""},
      {"cut inside the header", log.substr(0, 6), 0, true, "", ""},
      {"empty", "", 0, true, "", ""},
      {"a flipped byte in the middle record",
       [&] {
         std::string t = log;
         t[t.find("Two")] = 'T' + 1;
         return t;
       }(),
       2, false, "Skipped a damaged change on line 3", ""},
      {"a record that is no change",
       [&] {
         std::string t = log.substr(0, lastLine);
         const std::string json = "{\"id\":\"project:a\"}";
         // Eight hex digits and the closing zero byte.
         char sum[9];
         std::snprintf(sum, sizeof sum, "%08x", crc32(json));
         return t + sum + " " + json + "\n";
       }(),
       2, false, "Skipped a damaged change on line 4", ""},
      {"a newer format", "sarn-sync-log 2\n" + log.substr(log.find('\n') + 1), 0, false, "",
       "This sync log was written in format 2, which this version of Sarn Time cannot read (it reads format 1). "
       "Update Sarn Time on this computer."},
      {"not a log", "PK\x03\x04 something else\n", 0, false, "", "This file is not a Sarn Time sync log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LogRead read = readLog(c.text);
    EXPECT_EQ(read.changes.size(), c.changes);
    EXPECT_EQ(read.incomplete, c.incomplete);
    if (*c.notice) EXPECT_EQ(read.notices, std::vector<std::string>{c.notice});
    else EXPECT_TRUE(read.notices.empty());
    EXPECT_EQ(read.error.value_or(""), c.error);
    // Were the offset past the start of the last record, the next read would begin in the middle
    // of it and lose the change once the rest of the file arrives.
    if (read.incomplete) EXPECT_LE(read.consumed, lastLine);  // the partial record is read again later
  }
}

TEST(SyncLog, CompactionKeepsTheMergeResult) {
  using namespace sarn::synctest;
  const std::int64_t monday = 1798963200000;
  Device b("devb", timetest::stateOf({timetest::project("alpha")}), monday);
  for (int i = 0; i < 3; ++i)
    b.local("time.add", {{"id", "timeentry:n" + std::to_string(i)}, {"fields", {{"minutes", 10 + i}, {"desc", "New"}}}});
  // Four edits of one field leave just "Take 3" in the result, which gives compaction something to
  // drop.
  for (int i = 0; i < 4; ++i)
    b.local("time.edit", {{"id", "timeentry:n0"}, {"fields", {{"desc", "Take " + std::to_string(i)}}}});
  b.local("time.edit", {{"id", "timeentry:n1"}, {"fields", {{"desc", "Edited"}}}});
  // An entry removed and then added again under the same id: the compacted log must still end with
  // it present, with 5 minutes and the text "Again".
  b.local("time.remove", {{"ids", {"timeentry:n2"}}});
  b.local("time.add", {{"id", "timeentry:n2"}, {"fields", {{"minutes", 5}, {"desc", "Again"}}}});
  ASSERT_EQ(readLog(b.log).notices.size(), 0u);

  const std::string compacted = compactLog(b.log);
  EXPECT_LT(compacted.size(), b.log.size());
  // Both readers start from the same records as b did, so a difference between them can come only
  // from the log they took in.
  Device whole("deva", timetest::stateOf({timetest::project("alpha")}), monday);
  Device fromCompacted("devc", timetest::stateOf({timetest::project("alpha")}), monday);
  whole.receive(readLog(b.log).changes);
  fromCompacted.receive(readLog(compacted).changes);
  EXPECT_EQ(canonical(*fromCompacted.state), canonical(*whole.state));
  EXPECT_EQ(canonical(*whole.state), canonical(*b.state));
  // Compacting a compacted log must give the same bytes, so repeating it does no further work.
  EXPECT_EQ(compactLog(compacted), compacted);
}

}  // namespace
}  // namespace sarn::sync

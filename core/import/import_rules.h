#pragma once
// Bringing time entries in from other trackers. Each reader turns one file
// format into rows; the mapping rules here turn rows into entries for this
// vault: projects matched by tag, slug or title (or new ones, when the person
// asks for them), entries already here skipped, and every row checked with the
// entry rules before anything is written. The write itself is one `time.import`
// request (import_op.cpp), so it is one save and one undo step.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::imports {

// The largest file an import reads, and the most rows it takes.
inline constexpr std::size_t kMaxImportBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxImportRows = 200000;

enum class Format { Timewarrior, Csv };

// "timewarrior" or "csv"; nothing for any other word.
std::optional<Format> formatNamed(std::string_view name);

// One row of a file, as a reader understood it. Instants carry their offset.
struct ImportRow {
  std::size_t line = 0;               // where the row starts in the file (1-based)
  std::optional<std::string> start;   // instant with offset
  std::optional<std::string> end;     // instant with offset; nothing while running
  bool running = false;
  std::optional<std::string> date;    // YYYY-MM-DD (duration-only rows, or as the file states it)
  std::optional<double> minutes;      // duration-only rows
  std::string desc;
  std::vector<std::string> projectNames;  // candidates, in order; the first that matches files the entry
  bool projectFromTags = false;           // the tags name the project and the billing, as the person chose
  std::vector<std::string> tags;
  std::optional<bool> billable;
};

struct RowError {
  std::size_t line = 0;
  std::string message;
};

struct ReadResult {
  std::string kind;  // "timewarrior", "sarn-csv" or "tracker-csv"
  std::vector<ImportRow> rows;
  std::vector<RowError> errors;
  std::vector<std::string> unrecognised;  // header names no column rule knew
};

// Refusals of the whole file: code `invalid` with a sentence to show.
// Readers. `local` turns a wall-clock reading without offset into an instant
// with the local offset of that moment.
ReadResult readTimewarrior(std::string_view text);

// A Timewarrior export parsed and checked as a whole, its intervals turned
// into rows one at a time (so a long file can be read a slice at a time).
class TimewarriorFile {
 public:
  explicit TimewarriorFile(std::string_view text);  // refuses the whole file
  std::size_t size() const;                          // intervals, good or not
  // Interval `i` as a row of `out`, or an error of it.
  void read(std::size_t i, ReadResult& out) const;
  // How many intervals carry each tag (good intervals or not).
  std::map<std::string, std::size_t> tagCounts() const;

 private:
  Json doc_;
  std::vector<std::size_t> lines_;
};
ReadResult readCsv(std::string_view text);
ReadResult readFile(Format format, std::string_view text);

// The local instant ("YYYY-MM-DDTHH:MM:SS+hh:mm") of a moment in epoch
// milliseconds, with the system zone's offset at that moment.
std::string localInstant(std::int64_t ms);

struct ImportOptions {
  bool createProjects = true;
  // Files whose tags name the project (Timewarrior's): the tags that are
  // projects. Nothing for the default, a tag being a project when it names
  // one of this vault's (its title, tag or slug, as a #word would).
  std::optional<std::vector<std::string>> projectTags;
  // The tag that means billable in such files: entries with it are billable,
  // the others not. Nothing for the default (a tag named "billable"), an
  // empty text for none.
  std::optional<std::string> billableTag;
  // Entries dated before this year go straight to their years' volumes, so
  // they take no room in the live document (0: every entry stays live). The
  // preview lists each year and where it goes.
  int closedBefore = 0;
};

// A whole file that is not text (an image, a document) is refused in words.
void checkIsText(std::string_view text);

// The check of a file against a vault, a slice of rows at a time, so a long
// file can be checked while the page keeps painting. The rows are checked
// against the state the check started from; `preview()` answers what
// `importPreview` would once every row is checked.
class ImportCheck {
 public:
  ImportCheck(StatePtr state, ReadResult read, ImportOptions options);
  // A file to read as it is checked: a Timewarrior export's intervals are
  // turned into rows a slice at a time, other files are read first.
  ImportCheck(StatePtr state, Format format, std::string_view text, ImportOptions options);
  ~ImportCheck();
  ImportCheck(const ImportCheck&) = delete;
  ImportCheck& operator=(const ImportCheck&) = delete;

  // Checks up to `rows` more rows; answers how many are checked so far. The
  // rows of a file read as it is checked are its elements, good or not.
  std::size_t step(std::size_t rows);
  std::size_t checked() const;
  std::size_t total() const;
  bool done() const { return checked() == total(); }
  // The preview (see importPreview), once; checks the rows left first.
  Json preview();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The preview of importing `read` into `state`:
// {kind, entries, newProjects, skipped, errors, summary, projects (new titles),
//  unmatched (names no project has, offered as new projects), firstErrors
//  [{line, message}], unrecognised, createProjects, billableByRate (entries
//  that will be billable at their project's rate, the file saying nothing
//  about it), tags [{tag, count, project, existing (the title of the project
//  it names, or null)}] (of a file whose tags name the project, most used
//  first), billableTag (the tag taken to mean billable, or null),
//  multiProject (entries with more than one project tag), blocked? (why the
//  vault has no room for it), request {projects, entries}}.
// An entry with more than one project tag goes under the one that names a
// project here, else the least used one; the others stay tags.
// `request` holds the arguments of the `time.import` op that writes it; with
// `notBillable: true` added, the entries the file says nothing about go in as
// not billable.
Json importPreview(const VaultState& state, ReadResult read, const ImportOptions& options);

// The preview without its request (what people and scripts read).
Json previewSummary(const Json& preview);

// The key that says two entries are the same session: same start and end
// moments and the same description (duration-only: same date, minutes and
// description).
std::string sameSessionKey(const Json& entry);

}  // namespace sarn::imports

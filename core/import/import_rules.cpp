// The mapping rules shared by every reader: projects, duplicates, the entry
// checks and the preview.
#include "import/import_rules.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "import/csv_reader.h"
#include "ops/engine.h"
#include "records/op_error.h"
#include "records/slug.h"
#include "schemas/records.h"
#include "text/dates.h"
#include "text/instants.h"
#include "text/textutil.h"
#include "time/entry_checks.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "vault/document.h"
#include "vault/local_clock.h"

namespace sarn::imports {

using time::fieldOf;
using time::textOf;

std::optional<Format> formatNamed(std::string_view name) {
  if (name == "timewarrior") return Format::Timewarrior;
  if (name == "csv") return Format::Csv;
  return std::nullopt;
}

ReadResult readCsv(std::string_view text) {
  const std::vector<CsvRecord> records = splitCsv(text);
  // Blank lines make no record, so a file of nothing but line breaks is refused here too, and
  // front() below has a record to read.
  if (records.empty()) throw OpError("invalid", "The file is empty");
  if (isSarnCsvHeader(records.front().fields)) return readSarnCsv(records);
  return readTrackerCsv(records);
}

namespace {

void checkFile(std::string_view text) {
  if (text.size() > kMaxImportBytes)
    throw OpError("invalid", "The file is larger than " + std::to_string(kMaxImportBytes / (1024 * 1024)) +
                                 " MB; split it and import the parts");
  checkIsText(text);
}

}  // namespace

void checkIsText(std::string_view text) {
  // Text files hold no control characters but tabs, line ends and form
  // feeds; images, archives and documents hold them within their first bytes.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7f)
      throw OpError("invalid", "This file is not a Timewarrior export or a CSV file");
  }
}

ReadResult readFile(Format format, std::string_view text) {
  checkFile(text);
  return format == Format::Timewarrior ? readTimewarrior(text) : readCsv(text);
}

std::string localInstant(std::int64_t ms) {
  const WallClock wall = localWallClockOfUtc(ms);
  // The local wall clock is counted as if it were UTC; its distance from the real instant is the
  // zone's offset. For ms 1500 in a zone one hour ahead, wallMs is 3601000 and the offset (3601000
  // - 1000) / 60000 = 60 minutes.
  const std::int64_t wallMs =
      (daysFromCivil(wall.year, static_cast<unsigned>(wall.month), static_cast<unsigned>(wall.day)) * 86400 +
       wall.hour * 3600 + wall.minute * 60 + wall.second) *
      1000;
  // Wall time has whole seconds, so the instant must lose its milliseconds too. The double modulo
  // keeps the remainder positive before 1970: -1500 gives 500, and so the second at -2000.
  const std::int64_t secondsMs = ((ms % 1000) + 1000) % 1000;
  const int offset = static_cast<int>((wallMs - (ms - secondsMs)) / 60000);
  return wallClockText(wall) + offsetText(offset);
}

std::string sameSessionKey(const Json& entry) {
  const std::string desc(textutil::trim(textOf(entry, "desc")));
  const auto start = time::momentOf(textOf(entry, "start"));
  const auto end = time::momentOf(textOf(entry, "end"));
  // The moments are compared as numbers, not as written text. The prefixes "t" and "d" keep timed
  // and untimed keys apart, and the description comes last so that a "|" in it cannot shift the
  // other parts. Project, tags and billable are not in the key: the same session under another
  // project still counts as a repeat.
  if (start && end) return "t" + std::to_string(*start) + "|" + std::to_string(*end) + "|" + desc;
  const Json* minutes = fieldOf(entry, "minutes");
  const std::string amount = minutes && minutes->is_number() ? numberText(minutes->get<double>()) : "";
  return "d" + textOf(entry, "date") + "|" + amount + "|" + desc;
}

namespace {

// Used both to build the project index and to look names up in it; the two sides must fold names
// alike or matches are lost.
std::string nameKey(std::string_view name) { return normalizeText(textutil::foldSpaces(textutil::trim(name))); }

// Whether page.create would make this project; its refusal otherwise.
std::optional<std::string> projectRefusal(const StatePtr& state, const std::string& title, std::size_t n) {
  // A trial run under made-up identifiers: only the resulting changes are inspected and then
  // dropped. The fixed time keeps the verdict independent of the clock.
  ops::Request request;
  request.opId = "import-preview-" + std::to_string(n);
  request.op = "page.create";
  request.at = "2000-01-01T00:00:00";
  request.actor = Json{{"who", "import"}};
  request.args = Json{{"id", "project:import-preview-" + std::to_string(n)},
                      {"type", "project"},
                      {"title", title},
                      {"boundFolderId", "folder:import-preview-" + std::to_string(n)}};
  ops::Env env{request.at, request.actor, nullptr};
  try {
    // The op's own checks, then the record checks every commit runs.
    for (const auto& change : ops::execOp(state, request, env).changes)
      if (change.kind == Change::Kind::Rec && change.after.is_object())
        if (auto problem = validateRecord(change.after)) return problem;
    return std::nullopt;
  } catch (const OpError& e) {
    return e.message;
  } catch (const std::exception& e) {
    // Other failures also become a message on the row, so one bad project name does not end the
    // whole preview.
    return std::string(e.what());
  }
}

}  // namespace

struct ImportCheck::Impl {
  // Projects of the vault by normalised tag, slug and title; the first in vault
  // order wins each key.
  class ProjectIndex {
   public:
    explicit ProjectIndex(const VaultState& state) {
      for (const auto& rec : recordsOfType(state, "project")) {
        const std::string id = textOf(*rec, "id");
        for (const char* field : {"tag", "slug", "title"}) {
          const std::string value = textOf(*rec, field);
          // emplace leaves a key that is already there untouched, which is what lets the first
          // record win.
          if (!value.empty()) byKey_[field].emplace(nameKey(value), id);
        }
      }
    }
    std::optional<std::string> match(const std::string& name) const {
      const std::string key = nameKey(name);
      if (key.empty()) return std::nullopt;
      // The order is a ranking: a name that is one project's tag and another's title goes to the
      // tag, wherever the two stand in the vault.
      for (const char* field : {"tag", "slug", "title"}) {
        auto& map = byKey_.at(field);
        if (auto it = map.find(key); it != map.end()) return it->second;
      }
      // Last resort: the name is turned into a slug itself, for names whose plain key matched
      // nothing.
      auto& slugs = byKey_.at("slug");
      if (auto it = slugs.find(slugify(name)); it != slugs.end()) return it->second;
      return std::nullopt;
    }

   private:
    // All three maps exist from the start because match() uses at(), which would throw for a field
    // no project has filled.
    mutable std::map<std::string, std::map<std::string, std::string>> byKey_{
        {"tag", {}}, {"slug", {}}, {"title", {}}};
  };

  StatePtr state;
  ReadResult read;                        // every row, or (reading as it checks) the rows of one element
  std::unique_ptr<TimewarriorFile> file;  // the file read as it is checked
  ImportOptions options;
  ProjectIndex projects;
  std::unordered_set<std::string> seen;
  std::vector<RowError> readerErrors;
  std::vector<RowError> errors;         // the rows', in order
  std::vector<RowError> projectErrors;  // rows whose new project page.create refuses
  std::size_t billableByRate = 0;       // entries without a billable flag under a project with a rate
  std::map<std::string, std::string> unmatched;  // name key → title as first written
  std::vector<std::string> unmatchedOrder;
  // New projects by name key: page.create's refusal, or the project's place
  // in the request (first use first).
  std::map<std::string, std::optional<std::string>> refusals;
  std::map<std::string, std::size_t> projectIndex;
  std::vector<std::string> projectOrder;
  Json entries = Json::array();  // the request's entries, in row order
  // Files whose tags name the project: how many intervals carry each tag, the
  // project each names here (if any), the tags taken as projects and the one
  // taken to mean billable (empty for none).
  std::map<std::string, std::size_t> tagCounts;
  std::map<std::string, std::optional<std::string>> tagProjects;
  std::set<std::string> projectTags;
  std::string billableTag;
  std::size_t multiProject = 0;  // entries with more than one project tag
  std::size_t skipped = 0;
  std::size_t next = 0;  // the first row (or element) not checked yet
  bool spent = false;

  Impl(StatePtr s, ReadResult r, std::unique_ptr<TimewarriorFile> f, ImportOptions o)
      : state(std::move(s)), read(std::move(r)), file(std::move(f)), options(o), projects(*state) {
    readerErrors = std::move(read.errors);
    read.errors.clear();
    for (const auto& rec : recordsOfType(*state, std::string(time::kEntryType))) seen.insert(sameSessionKey(*rec));
    chooseTags();
  }

  void chooseTags();
  std::vector<std::string> projectCandidates(const std::vector<std::string>& tags) const;
  std::size_t total() const { return file ? file->size() : read.rows.size(); }
  void checkNext();
  void check(const ImportRow& row);
  Json preview();
};

// The whole file's tags are counted before any row is checked, so that every
// row is checked under the same choice.
void ImportCheck::Impl::chooseTags() {
  if (file) {
    tagCounts = file->tagCounts();
  } else {
    for (const auto& row : read.rows) {
      if (!row.projectFromTags) continue;
      std::set<std::string> once(row.tags.begin(), row.tags.end());
      for (const auto& tag : once) ++tagCounts[tag];
    }
  }
  for (const auto& [tag, count] : tagCounts) tagProjects[tag] = projects.match(tag);
  if (options.billableTag) {
    if (tagCounts.count(*options.billableTag)) billableTag = *options.billableTag;
  } else {
    for (const auto& [tag, count] : tagCounts)
      if (nameKey(tag) == "billable") {
        billableTag = tag;
        break;
      }
  }
  if (options.projectTags) {
    for (const auto& tag : *options.projectTags)
      if (tagCounts.count(tag)) projectTags.insert(tag);
  } else {
    for (const auto& [tag, project] : tagProjects)
      if (project) projectTags.insert(tag);
  }
  projectTags.erase(billableTag);
}

// The project tags of an entry, the one to file it under first: one that
// names a project here, else the least used (the most particular), else in
// the order of the names.
std::vector<std::string> ImportCheck::Impl::projectCandidates(const std::vector<std::string>& tags) const {
  std::vector<std::string> out;
  for (const auto& tag : tags)
    if (projectTags.count(tag) && std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(tag);
  std::sort(out.begin(), out.end(), [this](const std::string& a, const std::string& b) {
    const bool ea = tagProjects.at(a).has_value(), eb = tagProjects.at(b).has_value();
    if (ea != eb) return ea;
    const std::size_t ca = tagCounts.at(a), cb = tagCounts.at(b);
    if (ca != cb) return ca < cb;
    return a < b;
  });
  return out;
}

void ImportCheck::Impl::check(const ImportRow& row) {
  const VaultState& stateRef = *state;
  auto refuse = [&](std::string message) { errors.push_back({row.line, std::move(message)}); };
  std::vector<std::string> tags = row.tags;
  std::optional<bool> billable = row.billable;
  std::vector<std::string> names = row.projectNames;
  if (row.projectFromTags) {
    if (!billableTag.empty()) {
      const auto kept = std::remove(tags.begin(), tags.end(), billableTag);
      billable = kept != tags.end();
      tags.erase(kept, tags.end());
    }
    names = projectCandidates(tags);
    if (names.size() > 1) ++multiProject;
  }
  std::optional<std::string> projectId;
  std::optional<std::string> newProject;
  std::optional<std::string> usedName;
  for (const auto& name : names)
    if (auto id = projects.match(name)) {
      projectId = id;
      usedName = name;
      break;
    }
  if (!projectId && !names.empty()) {
    const std::string title = textutil::foldSpaces(textutil::trim(names.front()));
    const std::string key = nameKey(title);
    if (!key.empty()) {
      if (unmatched.emplace(key, title).second) unmatchedOrder.push_back(key);
      if (options.createProjects) {
        newProject = key;
        usedName = names.front();
      }
    }
  }
  if (row.projectFromTags && usedName) {
    auto it = std::find(tags.begin(), tags.end(), *usedName);
    if (it != tags.end()) tags.erase(it);
  }

  Json fields = Json::object();
  fields["desc"] = std::string(textutil::trim(row.desc));
  if (row.date) fields["date"] = *row.date;
  if (row.start) {
    fields["start"] = *row.start;
    fields["end"] = row.end ? Json(*row.end) : Json();
    if (!row.date) fields["date"] = time::datePart(*row.start);
  } else if (row.minutes) {
    fields["minutes"] = *row.minutes;
  }
  if (billable) fields["billable"] = *billable;
  fields["tags"] = tags;

  if (billable.value_or(false) && !projectId && !newProject)
    return refuse(row.projectFromTags ? "Billable time needs a project: choose which tags are projects"
                                      : "Billable time needs a project");
  if (tags.size() > 40) return refuse("An entry keeps at most 40 tags");
  if (std::any_of(tags.begin(), tags.end(), [](const std::string& t) { return textutil::utf16Length(t) > 80; }))
    return refuse("A tag is longer than 80 characters");
  if (row.minutes && (*row.minutes != static_cast<double>(static_cast<long long>(*row.minutes))))
    return refuse("Minutes must be a whole number");
  // The entry rules, on the entry as time.add would store it; its project
  // is checked on its own (a new one does not exist yet).
  Json probe = fields;
  probe["id"] = "timeentry:import-preview";
  probe.erase("billable");
  try {
    if (!probe.contains("date")) throw OpError("invalid", "Bad date", "date");
    time::checkTimeEntry(stateRef, probe);
  } catch (const OpError& e) {
    return refuse(e.message);
  }
  if (row.minutes && *row.minutes > 1440) return refuse("That is more than 24 hours a day");

  if (!seen.insert(sameSessionKey(fields)).second) {
    ++skipped;
    return;
  }
  if (projectId) fields["project"] = *projectId;
  if (newProject) {
    // A new project must be one page.create would make.
    auto it = refusals.find(*newProject);
    if (it == refusals.end())
      it = refusals.emplace(*newProject, projectRefusal(state, unmatched[*newProject], refusals.size())).first;
    if (it->second) {
      projectErrors.push_back({row.line, *it->second});
      return;
    }
    if (!projectIndex.count(*newProject)) {
      projectIndex[*newProject] = projectOrder.size();
      projectOrder.push_back(*newProject);
    }
    fields["newProject"] = projectIndex[*newProject];
  }
  if (!billable && projectId && time::projectHasRate(stateRef, *projectId)) ++billableByRate;
  entries.push_back(std::move(fields));
}

Json ImportCheck::Impl::preview() {
  if (spent) throw std::logic_error("the preview of an import check is taken once");
  spent = true;
  const VaultState& stateRef = *state;
  std::vector<RowError> allErrors = std::move(readerErrors);
  allErrors.insert(allErrors.end(), errors.begin(), errors.end());
  allErrors.insert(allErrors.end(), projectErrors.begin(), projectErrors.end());
  std::stable_sort(allErrors.begin(), allErrors.end(),
                   [](const RowError& a, const RowError& b) { return a.line < b.line; });
  Json firstErrors = Json::array();
  for (std::size_t i = 0; i < allErrors.size() && i < 10; ++i)
    firstErrors.push_back(Json{{"line", allErrors[i].line}, {"message", allErrors[i].message}});

  Json projectTitles = Json::array();
  Json requestProjects = Json::array();
  for (const auto& key : projectOrder) {
    projectTitles.push_back(unmatched[key]);
    requestProjects.push_back(Json{{"title", unmatched[key]}});
  }
  Json unmatchedTitles = Json::array();
  for (const auto& key : unmatchedOrder) unmatchedTitles.push_back(unmatched[key]);
  const std::size_t n = entries.size(), m = projectOrder.size(), e = allErrors.size();
  Json out = Json::object();
  out["kind"] = read.kind;
  out["entries"] = n;
  out["newProjects"] = m;
  out["skipped"] = skipped;
  out["errors"] = e;
  out["summary"] = std::to_string(n) + " entries, " + std::to_string(m) + " new projects, " +
                   std::to_string(skipped) + " already here (skipped), " + std::to_string(e) + " with errors";
  out["projects"] = projectTitles;
  out["unmatched"] = unmatchedTitles;
  out["firstErrors"] = firstErrors;
  out["unrecognised"] = read.unrecognised;
  out["createProjects"] = options.createProjects;
  // time.add makes an entry billable when its project has a rate; the person
  // sees how many that is and may import them as not billable instead.
  out["billableByRate"] = billableByRate;
  // The file's tags, most used first, and how each is taken.
  std::vector<std::pair<std::string, std::size_t>> byUse(tagCounts.begin(), tagCounts.end());
  std::stable_sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  Json tagList = Json::array();
  for (const auto& [tag, count] : byUse) {
    const auto& project = tagProjects[tag];
    const Json* rec = project ? stateRef.record(*project) : nullptr;
    tagList.push_back(Json{{"tag", tag},
                           {"count", count},
                           {"project", projectTags.count(tag) > 0},
                           {"existing", rec ? Json(textOf(*rec, "title")) : Json()}});
  }
  out["tags"] = std::move(tagList);
  out["billableTag"] = billableTag.empty() ? Json() : Json(billableTag);
  out["multiProject"] = multiProject;
  // A vault holds a bounded number of records: say so before anything is
  // written, not as a refused save afterwards. A project brings its notes folder.
  const std::size_t room = stateRef.recs().size() < static_cast<std::size_t>(kMaxRecords)
                               ? static_cast<std::size_t>(kMaxRecords) - stateRef.recs().size()
                               : 0;
  // Per year: its entries and whether they go to the year's volume.
  std::map<int, std::size_t> perYear;
  std::size_t sealed = 0;
  for (const auto& entry : entries) {
    const std::string date = textOf(entry, "date");
    const int year = date.size() >= 4 ? std::atoi(date.substr(0, 4).c_str()) : 0;
    ++perYear[year];
    if (year > 0 && year < options.closedBefore) ++sealed;
  }
  Json years = Json::array();
  for (const auto& [year, count] : perYear)
    years.push_back(Json{{"year", year}, {"entries", count}, {"volume", year > 0 && year < options.closedBefore}});
  out["years"] = std::move(years);
  const std::size_t needed = n - sealed + 2 * m;
  if (n && needed > room)
    out["blocked"] = "The vault holds at most " + std::to_string(kMaxRecords) + " records and has room for " +
                     std::to_string(room) + " more; this import needs " + std::to_string(needed) +
                     ". Import a shorter stretch of time.";
  out["request"] = Json{{"projects", std::move(requestProjects)}, {"entries", std::move(entries)}};
  return out;
}

void ImportCheck::Impl::checkNext() {
  if (!file) return check(read.rows[next]);
  // Only rows and errors are emptied between elements; kind and unrecognised stay in read because
  // preview() reports them. Advancing next is left to step().
  read.rows.clear();
  file->read(next, read);
  for (auto& e : read.errors) readerErrors.push_back(std::move(e));
  read.errors.clear();
  for (const auto& row : read.rows) check(row);
}

ImportCheck::ImportCheck(StatePtr state, ReadResult read, ImportOptions options)
    : impl_(std::make_unique<Impl>(std::move(state), std::move(read), nullptr, options)) {}

ImportCheck::ImportCheck(StatePtr state, Format format, std::string_view text, ImportOptions options) {
  checkFile(text);
  if (format != Format::Timewarrior) {
    impl_ = std::make_unique<Impl>(std::move(state), readCsv(text), nullptr, options);
    return;
  }
  auto file = std::make_unique<TimewarriorFile>(text);
  ReadResult read;
  read.kind = "timewarrior";
  impl_ = std::make_unique<Impl>(std::move(state), std::move(read), std::move(file), options);
}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
ImportCheck::~ImportCheck() = default;

std::size_t ImportCheck::step(std::size_t rows) {
  Impl& c = *impl_;
  const std::size_t total = c.total();
  // Compares with what is left instead of adding first, so a huge rows value cannot overflow. With
  // 8 in total and 5 done, rows 2 stops at 7 and rows 100 at 8.
  const std::size_t stop = total - c.next < rows ? total : c.next + rows;
  for (; c.next < stop; ++c.next) c.checkNext();
  return c.next;
}

std::size_t ImportCheck::checked() const { return impl_->next; }

std::size_t ImportCheck::total() const { return impl_->total(); }

Json ImportCheck::preview() {
  // Finishes whatever earlier step() calls left, so a caller may step in slices or not at all.
  step(total());
  return impl_->preview();
}

Json importPreview(const VaultState& stateRef, ReadResult read, const ImportOptions& options) {
  // A state the caller keeps alive, held without owning it.
  const StatePtr state(std::shared_ptr<const VaultState>(), &stateRef);
  ImportCheck check(state, std::move(read), options);
  return check.preview();
}

Json previewSummary(const Json& preview) {
  // Works on a copy: the caller's preview keeps its request, which is still needed to run the
  // import.
  Json out = preview;
  out.erase("request");
  return out;
}

}  // namespace sarn::imports

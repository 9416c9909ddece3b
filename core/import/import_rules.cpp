// The mapping rules shared by every reader: projects, duplicates, the entry
// checks and the preview.
#include "import/import_rules.h"

#include <algorithm>
#include <map>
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
  if (records.empty()) throw OpError("invalid", "The file is empty");
  if (isSarnCsvHeader(records.front().fields)) return readSarnCsv(records);
  return readTrackerCsv(records);
}

ReadResult readFile(Format format, std::string_view text) {
  if (text.size() > kMaxImportBytes)
    throw OpError("invalid", "The file is larger than " + std::to_string(kMaxImportBytes / (1024 * 1024)) +
                                 " MB; split it and import the parts");
  return format == Format::Timewarrior ? readTimewarrior(text) : readCsv(text);
}

std::string localInstant(std::int64_t ms) {
  const WallClock wall = localWallClockOfUtc(ms);
  const std::int64_t wallMs =
      (daysFromCivil(wall.year, static_cast<unsigned>(wall.month), static_cast<unsigned>(wall.day)) * 86400 +
       wall.hour * 3600 + wall.minute * 60 + wall.second) *
      1000;
  const std::int64_t secondsMs = ((ms % 1000) + 1000) % 1000;
  const int offset = static_cast<int>((wallMs - (ms - secondsMs)) / 60000);
  return wallClockText(wall) + offsetText(offset);
}

std::string sameSessionKey(const Json& entry) {
  const std::string desc(textutil::trim(textOf(entry, "desc")));
  const auto start = time::momentOf(textOf(entry, "start"));
  const auto end = time::momentOf(textOf(entry, "end"));
  if (start && end) return "t" + std::to_string(*start) + "|" + std::to_string(*end) + "|" + desc;
  const Json* minutes = fieldOf(entry, "minutes");
  const std::string amount = minutes && minutes->is_number() ? numberText(minutes->get<double>()) : "";
  return "d" + textOf(entry, "date") + "|" + amount + "|" + desc;
}

namespace {

std::string nameKey(std::string_view name) { return normalizeText(textutil::foldSpaces(textutil::trim(name))); }

// Projects of the vault by normalised tag, slug and title; the first in vault
// order wins each key.
class ProjectIndex {
 public:
  explicit ProjectIndex(const VaultState& state) {
    for (const auto& rec : recordsOfType(state, "project")) {
      const std::string id = textOf(*rec, "id");
      for (const char* field : {"tag", "slug", "title"}) {
        const std::string value = textOf(*rec, field);
        if (!value.empty()) byKey_[field].emplace(nameKey(value), id);
      }
    }
  }
  std::optional<std::string> match(const std::string& name) const {
    const std::string key = nameKey(name);
    if (key.empty()) return std::nullopt;
    for (const char* field : {"tag", "slug", "title"}) {
      auto& map = byKey_.at(field);
      if (auto it = map.find(key); it != map.end()) return it->second;
    }
    auto& slugs = byKey_.at("slug");
    if (auto it = slugs.find(slugify(name)); it != slugs.end()) return it->second;
    return std::nullopt;
  }

 private:
  mutable std::map<std::string, std::map<std::string, std::string>> byKey_{
      {"tag", {}}, {"slug", {}}, {"title", {}}};
};

// Whether page.create would make this project; its refusal otherwise.
std::optional<std::string> projectRefusal(const StatePtr& state, const std::string& title, std::size_t n) {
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
    return std::string(e.what());
  }
}

struct Planned {
  std::size_t line;
  Json fields;
  std::optional<std::string> newProject;  // the name key of a project to create
};

}  // namespace

Json importPreview(const VaultState& stateRef, const ReadResult& read, const ImportOptions& options) {
  const StatePtr state = std::shared_ptr<const VaultState>(std::shared_ptr<const VaultState>(), &stateRef);
  const ProjectIndex projects(stateRef);

  std::unordered_set<std::string> seen;
  for (const auto& rec : recordsOfType(stateRef, std::string(time::kEntryType))) seen.insert(sameSessionKey(*rec));

  std::vector<RowError> errors = read.errors;
  std::vector<Planned> planned;
  std::map<std::string, std::string> unmatched;  // name key → title as first written
  std::vector<std::string> unmatchedOrder;
  std::size_t skipped = 0;

  for (const ImportRow& row : read.rows) {
    auto refuse = [&](std::string message) { errors.push_back({row.line, std::move(message)}); };
    std::vector<std::string> tags = row.tags;
    std::optional<std::string> projectId;
    std::optional<std::string> newProject;
    std::optional<std::string> usedName;
    for (const auto& name : row.projectNames)
      if (auto id = projects.match(name)) {
        projectId = id;
        usedName = name;
        break;
      }
    if (!projectId && !row.projectNames.empty()) {
      const std::string title = textutil::foldSpaces(textutil::trim(row.projectNames.front()));
      const std::string key = nameKey(title);
      if (!key.empty()) {
        if (unmatched.emplace(key, title).second) unmatchedOrder.push_back(key);
        if (options.createProjects) {
          newProject = key;
          usedName = row.projectNames.front();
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
    if (row.billable) fields["billable"] = *row.billable;
    fields["tags"] = tags;

    if (row.billable.value_or(false) && !projectId && !newProject) {
      refuse("Billable time needs a project");
      continue;
    }
    if (tags.size() > 40) {
      refuse("An entry keeps at most 40 tags");
      continue;
    }
    if (std::any_of(tags.begin(), tags.end(), [](const std::string& t) { return textutil::utf16Length(t) > 80; })) {
      refuse("A tag is longer than 80 characters");
      continue;
    }
    if (row.minutes && (*row.minutes != static_cast<double>(static_cast<long long>(*row.minutes)))) {
      refuse("Minutes must be a whole number");
      continue;
    }
    // The entry rules, on the entry as time.add would store it; its project
    // is checked on its own (a new one does not exist yet).
    Json probe = fields;
    probe["id"] = "timeentry:import-preview";
    probe.erase("billable");
    try {
      if (!probe.contains("date")) throw OpError("invalid", "Bad date", "date");
      time::checkTimeEntry(stateRef, probe);
    } catch (const OpError& e) {
      refuse(e.message);
      continue;
    }
    if (row.minutes && *row.minutes > 1440) {
      refuse("That is more than 24 hours a day");
      continue;
    }

    if (!seen.insert(sameSessionKey(fields)).second) {
      ++skipped;
      continue;
    }
    if (projectId) fields["project"] = *projectId;
    planned.push_back({row.line, std::move(fields), newProject});
  }

  // New projects: each must be one page.create would make.
  std::map<std::string, std::optional<std::string>> refusals;
  std::vector<std::string> projectOrder;  // name keys of the projects to create, first use first
  std::map<std::string, std::size_t> projectIndex;
  std::vector<Planned> kept;
  for (auto& p : planned) {
    if (p.newProject) {
      auto it = refusals.find(*p.newProject);
      if (it == refusals.end())
        it = refusals.emplace(*p.newProject, projectRefusal(state, unmatched[*p.newProject], refusals.size())).first;
      if (it->second) {
        errors.push_back({p.line, *it->second});
        continue;
      }
      if (!projectIndex.count(*p.newProject)) {
        projectIndex[*p.newProject] = projectOrder.size();
        projectOrder.push_back(*p.newProject);
      }
      p.fields["newProject"] = projectIndex[*p.newProject];
    }
    kept.push_back(std::move(p));
  }

  std::stable_sort(errors.begin(), errors.end(),
                   [](const RowError& a, const RowError& b) { return a.line < b.line; });
  Json firstErrors = Json::array();
  for (std::size_t i = 0; i < errors.size() && i < 10; ++i)
    firstErrors.push_back(Json{{"line", errors[i].line}, {"message", errors[i].message}});

  Json projectTitles = Json::array();
  Json requestProjects = Json::array();
  for (const auto& key : projectOrder) {
    projectTitles.push_back(unmatched[key]);
    requestProjects.push_back(Json{{"title", unmatched[key]}});
  }
  Json unmatchedTitles = Json::array();
  for (const auto& key : unmatchedOrder) unmatchedTitles.push_back(unmatched[key]);
  Json entries = Json::array();
  for (auto& p : kept) entries.push_back(std::move(p.fields));

  const std::size_t n = entries.size(), m = projectOrder.size(), e = errors.size();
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
  // A vault holds a bounded number of records: say so before anything is
  // written, not as a refused save afterwards. A project brings its notes folder.
  const std::size_t room = stateRef.recs().size() < static_cast<std::size_t>(kMaxRecords)
                               ? static_cast<std::size_t>(kMaxRecords) - stateRef.recs().size()
                               : 0;
  const std::size_t needed = n + 2 * m;
  if (n && needed > room)
    out["blocked"] = "The vault holds at most " + std::to_string(kMaxRecords) + " records and has room for " +
                     std::to_string(room) + " more; this import needs " + std::to_string(needed) +
                     ". Import a shorter stretch of time.";
  out["request"] = Json{{"projects", requestProjects}, {"entries", entries}};
  return out;
}

Json previewSummary(const Json& preview) {
  Json out = preview;
  out.erase("request");
  return out;
}

}  // namespace sarn::imports

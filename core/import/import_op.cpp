// time.import: the write of an import, one request for the whole file so that
// it is one save and one undo step. Identifiers come from the request's opId,
// so the op stays a pure function of the state and the request.
#include "import/import_op.h"

#include <unordered_set>

#include "import/import_rules.h"
#include "ops/args.h"
#include "records/op_error.h"
#include "time/entry_rules.h"
#include "time/time_ops.h"

namespace sarn::imports {
namespace {

std::string countText(std::size_t n) { return n == 1 ? "1 entry" : std::to_string(n) + " entries"; }

std::optional<ops::Outcome> importExec(ops::ExecContext& ctx, const Json& args) {
  const Json& projects = ops::argValue(args, "projects");
  const Json& entries = ops::argValue(args, "entries");
  if (!entries.is_array() || entries.empty()) throw OpError("invalid", "Nothing to import");
  if (entries.size() > kMaxImportRows) throw OpError("invalid", "Import at most 200000 entries at once");
  // With opId "a1" the first project is project:a1-p1, its folder folder:a1-p1 and the first entry
  // timeentry:a1-1.
  const std::string base = ctx.call.opId.empty() ? "import" : ctx.call.opId;

  std::vector<std::string> projectIds;
  if (projects.is_array())
    for (std::size_t i = 0; i < projects.size(); ++i) {
      const Json& p = projects[i];
      const std::string suffix = base + "-p" + std::to_string(i + 1);
      Json create = Json::object();
      create["id"] = "project:" + suffix;
      create["type"] = "project";
      // A missing title is passed on as null, which leaves the verdict to page.create.
      create["title"] = p.is_object() && p.contains("title") ? p["title"] : Json();
      create["boundFolderId"] = "folder:" + suffix;
      // Every project is made before the entries are walked, because newProject is resolved
      // through projectIds. Its positions count from 0 while the identifiers count from 1:
      // newProject 0 means the project ending in -p1.
      ops::nestedExec(ctx, "page.create", create);
      projectIds.push_back("project:" + suffix);
    }

  // Entries the vault already has are left out, even when they arrived after
  // the preview was made.
  std::unordered_set<std::string> seen;
  for (const auto& rec : recordsOfType(*ctx.state, std::string(time::kEntryType))) seen.insert(sameSessionKey(*rec));

  const Json& notBillable = ops::argValue(args, "notBillable");
  const bool noRateDefault = notBillable.is_boolean() && notBillable.get<bool>();

  std::vector<Json> created;
  created.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].is_object()) throw OpError("invalid", "An entry to import is an object");
    Json fields = entries[i];
    if (fields.contains("newProject")) {
      const Json& n = fields["newProject"];
      // Negative, fractional and non-numeric positions fail the first test; the second also
      // refuses any position when no projects were sent.
      if (!n.is_number_unsigned() || n.get<std::size_t>() >= projectIds.size())
        throw OpError("invalid", "An entry names a project the import does not create");
      fields["project"] = projectIds[n.get<std::size_t>()];
      fields.erase("newProject");
    }
    // The same set catches repeats within the request, since each entry kept adds its own key.
    if (!seen.insert(sameSessionKey(fields)).second) continue;
    // Only fills a gap: an entry that states its own billable value keeps it, even when
    // notBillable is true.
    if (noRateDefault && !fields.contains("billable")) fields["billable"] = false;
    Json add = Json::object();
    // Numbered by place in the request, not by entries kept: if the second of three is a repeat,
    // the identifiers end in -1 and -3.
    add["id"] = "timeentry:" + base + "-" + std::to_string(i + 1);
    add["fields"] = std::move(fields);
    created.push_back(time::addedEntry(ctx, add));
  }
  // The count and the first identifier are taken now because createMany is handed the vector by
  // move.
  const std::size_t n = created.size();
  const std::string first = n ? time::textOf(created.front(), "id") : std::string();
  ctx.createMany(std::move(created));
  // When everything was a repeat nothing is logged, but the toast still says "Imported 0 entries".
  if (n) ctx.log("time", first, "Imported " + countText(n));
  return ops::Outcome::toast("Imported " + countText(n));
}

}  // namespace

void registerImportOps(ops::Registry& r) {
  ops::OpDef d;
  d.name = "time.import";
  d.label = "Import time entries";
  d.mode = ops::Mode::Offline;
  d.undoable = true;
  d.roles = {"web", "cli", "import"};
  d.exec = importExec;
  r.add(std::move(d));
}

}  // namespace sarn::imports

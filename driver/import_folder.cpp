// sarn-engine import FORMAT FILE --vault DIR [--write]: the import into a
// vault folder (vault_folder.h). The preview is made against the whole vault
// (projects matched in the live document, sessions already in any volume
// skipped) and says where each year goes. The write runs `time.import` once
// for the open years, straight into the live document, and once per closed
// year (in pieces of at most 10000 entries) on the live document without its
// entries, whose new entries then go into the year's volumes; new projects
// come with the first run. The folder is saved once at the end.
#include <iostream>
#include <map>
#include <set>

#include "commands.h"
#include "import_folder.h"
#include "records/ids.h"
#include "records/op_error.h"
#include "session/session.h"
#include "time/entry_rules.h"
#include "vault_folder.h"
#include "volumes/volume_document.h"
#include "volumes/volume_move.h"

namespace sarn::driver {
namespace {

constexpr std::size_t kPiece = 10000;

int refuseImport(const OpError& e) {
  std::cout << stringify(Json{{"error", e.toJson()}}) << '\n';
  return 1;
}

// Runs one time.import on `document`; answers the document it leaves.
Json runImport(Json document, Json args, const std::string& opId) {
  session::Session session;
  session.open(std::move(document), "time");
  Json request = Json::object();
  request["opId"] = opId;
  request["op"] = "time.import";
  request["args"] = std::move(args);
  request["at"] = localNow();
  request["actor"] = Json{{"who", "ollen"}, {"device", "cli"}};
  session.prepare(ops::Request::fromJson(request));
  session.adopt();
  return session.document();
}

// The live document without its time entries (and their bodies).
Json withoutEntries(const Json& live) {
  Json doc = Json::object();
  std::set<std::string> gone;
  for (const auto& [key, value] : live.items()) {
    if (key == "recs") {
      Json recs = Json::array();
      for (const auto& r : value) {
        if (time::isTimeEntry(r)) gone.insert(time::textOf(r, "id"));
        else recs.push_back(r);
      }
      doc[key] = std::move(recs);
    } else if (key == "bodies") {
      Json bodies = Json::array();
      for (const auto& b : value)
        if (!gone.count(b[0].get<std::string>())) bodies.push_back(b);
      doc[key] = std::move(bodies);
    } else {
      doc[key] = value;
    }
  }
  return doc;
}

// Takes into the live document what a run on its entry-less copy added
// besides entries (projects and their folders, activity, meta); answers the
// new entries.
std::vector<Json> takeBack(Json& live, Json after) {
  std::set<std::string> ids;
  for (const auto& r : live["recs"]) ids.insert(time::textOf(r, "id"));
  std::vector<Json> entries;
  for (auto& r : after["recs"]) {
    if (time::isTimeEntry(r)) entries.push_back(std::move(r));
    else if (!ids.count(time::textOf(r, "id"))) live["recs"].push_back(std::move(r));
  }
  std::set<std::string> bodies;
  for (const auto& b : live["bodies"]) bodies.insert(b[0].get<std::string>());
  for (auto& b : after["bodies"])
    if (!bodies.count(b[0].get<std::string>())) live["bodies"].push_back(std::move(b));
  for (std::size_t i = live["activity"].size(); i < after["activity"].size(); ++i)
    live["activity"].push_back(after["activity"][i]);
  live["meta"] = after["meta"];
  return entries;
}

}  // namespace

int importIntoFolder(imports::Format format, const std::string& text, const std::string& dir, bool write,
                     const imports::ImportOptions& options) {
  VaultFolder folder;
  try {
    folder = loadVaultFolder(dir);
  } catch (const std::exception& e) {
    std::cerr << "sarn-engine: " << e.what() << '\n';
    return 2;
  }
  const int year = currentYear();

  Json preview;
  try {
    preview = imports::importPreview(*stateFromDocument(wholeVault(folder)), imports::readFile(format, text), options);
  } catch (const OpError& e) {
    return refuseImport(e);
  }
  // Room is a matter of the live document alone: closed years go to volumes.
  preview.erase("blocked");
  std::map<int, std::vector<Json>> byYear;
  for (auto& fields : preview["request"]["entries"])
    byYear[volumes::yearOf(fields["date"].get<std::string>())].push_back(fields);
  Json years = Json::array();
  for (const auto& [y, list] : byYear)
    years.push_back(Json{{"year", y}, {"entries", list.size()}, {"to", volumes::isClosedYear(y, year) ? "volume" : "live"}});

  bool written = false;
  if (write && !byYear.empty()) {
    try {
      const std::string base = newKey();
      const Json& projects = preview["request"]["projects"];
      Json baseArgs = preview["request"];
      baseArgs.erase("entries");
      baseArgs.erase("projects");
      // The projects the first run creates, by their place in the request.
      std::vector<std::string> projectIds;
      bool projectsMade = false;
      int run = 0;
      const auto argsFor = [&](std::vector<Json> entries) {
        Json args = baseArgs;
        args["projects"] = projectsMade ? Json::array() : projects;
        if (projectsMade)
          for (auto& e : entries)
            if (e.contains("newProject")) {
              e["project"] = projectIds.at(e["newProject"].get<std::size_t>());
              e.erase("newProject");
            }
        Json list = Json::array();
        for (auto& e : entries) list.push_back(std::move(e));
        args["entries"] = std::move(list);
        return args;
      };
      const auto madeProjects = [&](const std::string& opId) {
        if (projectsMade) return;
        for (std::size_t i = 0; i < projects.size(); ++i) projectIds.push_back("project:" + opId + "-p" + std::to_string(i + 1));
        projectsMade = true;
      };

      std::vector<Json> open;
      for (auto& [y, list] : byYear)
        if (!volumes::isClosedYear(y, year))
          for (auto& e : list) open.push_back(std::move(e));
      if (!open.empty()) {
        const std::string opId = base + "-" + std::to_string(++run);
        folder.live = runImport(folder.live, argsFor(std::move(open)), opId);
        madeProjects(opId);
      }
      for (auto& [y, list] : byYear) {
        if (!volumes::isClosedYear(y, year)) continue;
        for (std::size_t from = 0; from < list.size(); from += kPiece) {
          std::vector<Json> piece(std::make_move_iterator(list.begin() + from),
                                  std::make_move_iterator(list.begin() + std::min(list.size(), from + kPiece)));
          const std::string opId = base + "-" + std::to_string(++run);
          Json after = runImport(withoutEntries(folder.live), argsFor(std::move(piece)), opId);
          madeProjects(opId);
          std::vector<Json> entries = takeBack(folder.live, std::move(after));
          applyWrite(folder, volumes::moveYear(folder.live, y, volumesOfYear(folder, y), std::move(entries)));
        }
      }
      moveDueYears(folder, year);
    } catch (const OpError& e) {
      return refuseImport(e);
    } catch (const std::exception& e) {
      return refuseImport(OpError("invalid", e.what()));
    }
    std::string error;
    if (!saveVaultFolder(dir, folder, error)) {
      std::cerr << "sarn-engine: " << error << '\n';
      return 2;
    }
    written = true;
  }
  Json out = imports::previewSummary(preview);
  out["years"] = std::move(years);
  out["written"] = written;
  std::cout << stringify(out) << '\n';
  return 0;
}

}  // namespace sarn::driver

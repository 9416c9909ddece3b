// sarn-engine import FORMAT FILE --vault VAULT [--write] [--no-new-projects]
//                   [--project-tag TAG]... [--billable-tag TAG]
//
// Reads FILE (FORMAT `timewarrior`: the JSON of `timew export`; `csv`: our own
// export or a hosted tracker's) and prints the preview of importing it into
// the vault document VAULT as one JSON line: {kind, entries, newProjects,
// skipped, errors, summary, projects, unmatched, firstErrors, unrecognised,
// createProjects, tags, billableTag, multiProject, blocked?, written}. Each
// --project-tag names a tag of a Timewarrior file that is a project (without
// any, a tag is one when it names a project of the vault); --billable-tag
// names the tag that means billable ("" for none; "billable" without it).
// With --write the entries are written in one `time.import` request and the
// document replaced (temporary file and rename). A file that cannot be read at all prints {"error": …} and exits 1.
// VAULT may be a vault folder (vault_folder.h; import_folder.cpp).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "import_folder.h"
#include "vault_folder.h"
#include "import/import_rules.h"
#include "json/json.h"
#include "records/ids.h"
#include "records/op_error.h"
#include "session/session.h"

namespace sarn::driver {
namespace {

constexpr const char* kUsage =
    "usage: sarn-engine import timewarrior|csv FILE --vault VAULT [--write] [--no-new-projects] "
    "[--project-tag TAG]... [--billable-tag TAG]";

int refuse(const OpError& e) {
  std::cout << stringify(Json{{"error", e.toJson()}}) << '\n';
  return 1;
}

}  // namespace

int importCommand(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string vaultPath;
  bool write = false;
  imports::ImportOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--vault" && i + 1 < args.size()) vaultPath = args[++i];
    else if (args[i] == "--write") write = true;
    else if (args[i] == "--no-new-projects") options.createProjects = false;
    else if (args[i] == "--project-tag" && i + 1 < args.size()) {
      if (!options.projectTags) options.projectTags.emplace();
      options.projectTags->push_back(args[++i]);
    } else if (args[i] == "--billable-tag" && i + 1 < args.size()) options.billableTag = args[++i];
    else if (args[i].rfind("--", 0) == 0) {
      std::cerr << "sarn-engine: " << kUsage << '\n';
      return 2;
    } else positional.push_back(args[i]);
  }
  const auto format = positional.size() == 2 ? imports::formatNamed(positional[0]) : std::nullopt;
  if (!format || vaultPath.empty()) {
    std::cerr << "sarn-engine: " << kUsage << '\n';
    return 2;
  }
  const std::string& filePath = positional[1];

  std::error_code ec;
  const auto size = std::filesystem::file_size(filePath, ec);
  if (ec) return refuse(OpError("invalid", "Cannot read " + filePath));
  if (size > imports::kMaxImportBytes)
    return refuse(OpError("invalid", "The file is larger than " +
                                         std::to_string(imports::kMaxImportBytes / (1024 * 1024)) +
                                         " MB; split it and import the parts"));
  std::ifstream file(filePath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file && !file.eof()) return refuse(OpError("invalid", "Cannot read " + filePath));

  if (isVaultFolder(vaultPath)) return importIntoFolder(*format, text.str(), vaultPath, write, options);

  std::ifstream vaultIn(vaultPath, std::ios::binary);
  if (!vaultIn) {
    std::cerr << "sarn-engine: cannot read " << vaultPath << '\n';
    return 2;
  }
  std::stringstream vaultText;
  vaultText << vaultIn.rdbuf();
  session::Session session;
  try {
    session.open(parseJson(vaultText.str()), "time");
  } catch (const std::exception& e) {
    std::cerr << "sarn-engine: " << vaultPath << ": " << e.what() << '\n';
    return 2;
  }

  Json preview;
  try {
    preview = imports::importPreview(*session.state(), imports::readFile(*format, text.str()), options);
  } catch (const OpError& e) {
    return refuse(e);
  }

  bool written = false;
  if (write && preview.contains("blocked")) return refuse(OpError("invalid", preview["blocked"].get<std::string>()));
  if (write && preview["entries"].get<std::size_t>() > 0) {
    try {
      Json request = Json::object();
      request["opId"] = newKey();
      request["op"] = "time.import";
      request["args"] = preview["request"];
      request["at"] = localNow();
      request["actor"] = Json{{"who", "ollen"}, {"device", "cli"}};
      session.prepare(ops::Request::fromJson(request));
      session.adopt();
    } catch (const OpError& e) {
      session.discard();
      return refuse(e);
    }
    std::string error;
    if (!writeAtomically(vaultPath, stringify(session.document()), error)) {
      std::cerr << "sarn-engine: " << error << '\n';
      return 2;
    }
    written = true;
  }
  Json out = imports::previewSummary(preview);
  out["written"] = written;
  std::cout << stringify(out) << '\n';
  return 0;
}

}  // namespace sarn::driver

// Importing time entries in the function table: the preview of a file, with
// the `time.import` request that writes it.
//   importPreview(document, format, text, options?)
//   sessionImportPreview(format, text, options?)   over the held vault
// and the same check a slice at a time, so the page can paint in between:
//   sessionImportBegin(format, text, options?)  starts reading the file → {checked, total}
//   sessionImportStep(rows)   checks up to `rows` more → {checked, total, preview?}
//                             (the preview once every row is checked)
//   sessionImportEnd()        drops the check
// `format` is "timewarrior" or "csv"; options {createProjects, projectTags
// (the tags that are projects; absent for the default), billableTag (the tag
// that means billable; null for none, absent for the default), closedBefore
// (entries of earlier years go to their volumes and need no live room)}.
#include "bindings/import_bindings.h"

#include <memory>

#include "bindings/state_arg.h"
#include "import/import_rules.h"
#include "records/op_error.h"

namespace sarn::bindings {
namespace {

imports::Format formatArg(const Json& args, size_t index) {
  const std::string name = argString(args, index);
  auto format = imports::formatNamed(name);
  if (!format) throw OpError("invalid", "Import reads timewarrior or csv, not " + name);
  return *format;
}

imports::ImportOptions optionsArg(const Json& args, size_t index) {
  imports::ImportOptions options;
  if (index < args.size() && args[index].is_object()) {
    const Json& o = args[index];
    if (o.contains("createProjects") && o["createProjects"].is_boolean())
      options.createProjects = o["createProjects"].get<bool>();
    if (o.contains("projectTags") && o["projectTags"].is_array()) {
      options.projectTags.emplace();
      for (const auto& tag : o["projectTags"])
        if (tag.is_string()) options.projectTags->push_back(tag.get<std::string>());
    }
    if (o.contains("billableTag"))
      options.billableTag = o["billableTag"].is_string() ? o["billableTag"].get<std::string>() : std::string();
    if (o.contains("closedBefore") && o["closedBefore"].is_number_integer())
      options.closedBefore = o["closedBefore"].get<int>();
  }
  return options;
}

}  // namespace

void bindImport(Table& t) {
  t.add("importPreview", 3, 4, [](const Json& a) {
    const StatePtr state = stateArg(a, 0);
    return imports::importPreview(*state, imports::readFile(formatArg(a, 1), argString(a, 2)), optionsArg(a, 3));
  });
}

void bindImportOn(Table& t, const std::string& prefix, std::function<StatePtr()> stateOf) {
  t.add(prefix + "ImportPreview", 2, 3, [stateOf](const Json& a) {
    const imports::Format format = formatArg(a, 0);
    const StatePtr state = stateOf();
    return imports::importPreview(*state, imports::readFile(format, argString(a, 1)), optionsArg(a, 2));
  });

  // The check under way, if any: one at a time, against the state it began on.
  auto job = std::make_shared<std::unique_ptr<imports::ImportCheck>>();
  auto progress = [](const imports::ImportCheck& check) {
    return Json{{"checked", check.checked()}, {"total", check.total()}};
  };
  t.add(prefix + "ImportBegin", 2, 3, [stateOf, job, progress](const Json& a) {
    job->reset();
    const imports::Format format = formatArg(a, 0);
    *job = std::make_unique<imports::ImportCheck>(stateOf(), format, argString(a, 1), optionsArg(a, 2));
    return progress(**job);
  });
  t.add(prefix + "ImportStep", 1, 1, [stateOf, job, progress](const Json& a) {
    if (!*job) throw OpError("invalid", "No import is being checked");
    try {
      stateOf();  // the vault is still open
    } catch (...) {
      job->reset();
      throw;
    }
    const std::int64_t rows = argInt(a, 0);
    if (rows < 1) throw OpError("invalid", "Check at least one row at a time");
    imports::ImportCheck& check = **job;
    check.step(static_cast<std::size_t>(rows));
    Json out = progress(check);
    if (check.done()) {
      out["preview"] = check.preview();
      job->reset();
    }
    return out;
  });
  t.add(prefix + "ImportEnd", 0, 0, [job](const Json&) {
    job->reset();
    return Json();
  });
}

}  // namespace sarn::bindings

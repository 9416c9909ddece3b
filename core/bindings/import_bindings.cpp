// Importing time entries in the function table: the preview of a file, with
// the `time.import` request that writes it.
//   importPreview(document, format, text, options?)
//   sessionImportPreview(format, text, options?)   over the held vault
// `format` is "timewarrior" or "csv"; options {createProjects}.
#include "bindings/import_bindings.h"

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
}

}  // namespace sarn::bindings

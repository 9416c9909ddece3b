#pragma once
#include "ops/engine.h"

namespace sarn::imports {

// time.import {projects: [{title}], entries: [time.add fields, with `newProject`
// naming one of `projects` by position]}: creates the projects with
// page.create and the entries with time.add's rules, all in one request.
void registerImportOps(ops::Registry& r);

}  // namespace sarn::imports

#pragma once
// The op families of todos and of task planning.
#include "ops/engine.h"

namespace sarn::todo {

// todo.add, todo.edit, todo.toggle, todo.status, todo.move, task.setStatus,
// task.move, task.set, task.clear, todo.plan, todo.unplan, todo.remind,
// todo.snooze, todo.accept.
void registerTodoOps(ops::Registry& r);

// The sixteen velto.* task-planning ops.
void registerPlanningOps(ops::Registry& r);

}  // namespace sarn::todo

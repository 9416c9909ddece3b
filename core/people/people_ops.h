#pragma once
// Fields of people and organisations that are lists or checked values
// (people.field.set) and relations between people (relation.set).
#include <optional>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::people {

void registerPeopleOps(ops::Registry& r);

namespace exec {
std::optional<ops::Outcome> fieldSet(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> relationSet(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::people

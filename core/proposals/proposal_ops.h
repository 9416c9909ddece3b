#pragma once
// Proposals: changes waiting for the owner's approval. Their op lists run only
// when approved (proposal.create, proposal.classify, proposal.approve,
// proposal.reject).
#include <optional>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::proposals {

void registerProposalOps(ops::Registry& r);

namespace exec {
std::optional<ops::Outcome> create(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> classify(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> approve(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> reject(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::proposals

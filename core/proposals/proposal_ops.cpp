/*
 * Stores lists of proposed ops and runs them only on approval. A proposal starts open, through
 * create, and leaves that status once, through approve or reject. A bank line may be stored
 * without ops; classify then supplies them, and approve refuses to run until it has. Op lists pass
 * the same check in create and classify, and approve executes the chosen steps inside its own
 * context before it marks the proposal as decided.
 */
#include "proposals/proposal_ops.h"

#include <cmath>

#include "ops/args.h"
#include "ops/op_text.h"
#include "ops/support.h"
#include "text/dates.h"
#include "text/money.h"

namespace sarn::proposals {

using ops::argText;
using ops::argValue;
using ops::hasArg;
using ops::Outcome;
using ops::util::member;
using ops::util::stringMember;

namespace {

// An approval runs the proposed ops in its own request; a proposal that
// approves proposals could only ever run itself again.
constexpr const char* kApprove = "proposal.approve";

// The proposed ops as stored: [{op, args}], each registered.
Json checkedOps(const Json& given) {
  // A value that isn't an array gives an empty list rather than an error; the callers decide
  // whether an empty list is acceptable.
  Json list = Json::array();
  if (!given.is_array()) return list;
  for (const auto& entry : given) {
    const std::string op = stringMember(entry, "op");
    // An unknown op is refused when the list is stored, not first when the owner approves it.
    if (!ops::opDef(op)) throw OpError("invalid", "Unknown op " + op, "ops");
    if (op == kApprove) throw OpError("invalid", "A proposal can't approve proposals", "ops");
    const Json& args = member(entry, "args");
    if (!args.is_null() && !args.is_object()) throw OpError("invalid", "Op arguments must be an object", "ops");
    // Missing arguments become an empty object, so stored steps have one shape.
    list.push_back(Json{{"op", op}, {"args", args.is_object() ? args : Json::object()}});
  }
  return list;
}

// A bank line {date, amount in cents, payee?, reference?}.
Json bankLine(const Json& given) {
  const char* message = "A bank line needs a date and an amount";
  const std::string date = stringMember(given, "date");
  const Json& amount = member(given, "amount");
  std::optional<std::int64_t> cents;
  // Numbers are taken as cents already and rounded, while strings go through parseMoney. The
  // finite test matters because llround has no defined result for infinity or NaN.
  if (amount.is_number() && std::isfinite(amount.get<double>()))
    cents = static_cast<std::int64_t>(std::llround(amount.get<double>()));
  else if (amount.is_string())
    cents = parseMoney(amount.get<std::string>());
  // The amount must be positive after rounding: 1250.4 is stored as 1250, but 0.4 rounds to 0 and
  // is refused.
  if (!isValidDate(date) || !cents || *cents <= 0) throw OpError("invalid", message, "line");
  Json line = Json::object();
  line["date"] = date;
  line["amount"] = *cents;
  for (const char* key : {"payee", "reference"}) {
    const std::string text = ops::text::cutUnits(ops::text::trimmed(stringMember(given, key)), 160);
    if (!text.empty()) line[key] = text;
  }
  return line;
}

// Gate for ops that need an undecided proposal; a decided one fails with its status, such as
// "Already approved".
RecordPtr mustOpen(ops::ExecContext& ctx, const std::string& id) {
  RecordPtr rec = ctx.must(id, "proposal");
  const std::string status = stringMember(*rec, "status");
  if (status != "open") throw OpError("invalid", "Already " + status);
  return rec;
}

// Doesn't look at the present status, so callers must have made sure the proposal is open.
void decide(ops::ExecContext& ctx, const std::string& id, const char* status) {
  ctx.patch(id, Json{{"status", status}, {"decided", ctx.now()}});
}

}  // namespace

namespace exec {

std::optional<Outcome> create(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  // The caller chooses the id, so both its form and its type prefix are checked before a record is
  // built from it.
  if (!ops::util::isIdentifier(id) || ops::util::typeOfId(id) != "proposal")
    throw OpError("invalid", "Bad proposal id", "id");
  std::string source = argText(args, "source");
  // A source other than the two known ones is derived from the actor: a `who` that starts with
  // "agent/" gives "agent", everything else "import". approve reads this value to decide whether
  // notes get marked.
  if (source != "agent" && source != "import")
    source = stringMember(ctx.env.actor, "who").rfind("agent/", 0) == 0 ? "agent" : "import";
  Json line;
  // A bank line is ignored when the source is "agent". For other sources it is enough on its own,
  // so the ops may still be empty.
  if (source != "agent" && hasArg(args, "line")) line = bankLine(argValue(args, "line"));
  const Json& given = argValue(args, "ops");
  if ((!given.is_array() || given.empty()) && line.is_null())
    throw OpError("invalid", "A proposal needs at least one change", "ops");
  const Json list = checkedOps(given);
  std::string summary = ops::text::trimmed(argText(args, "summary"));
  summary = summary.empty() ? "Proposed change" : ops::text::cutUnits(summary, 300);

  Json rec = Json::object();
  rec["id"] = id;
  rec["type"] = "proposal";
  rec["slug"] = ops::util::keyOf(id);
  // The title stays null because the record type shows the summary in its place.
  rec["title"] = nullptr;
  rec["source"] = source;
  rec["summary"] = summary;
  rec["ops"] = list;
  for (const char* key : {"file", "rationale"})
    if (hasArg(args, key)) rec[key] = argValue(args, key);
  rec["status"] = "open";
  if (!line.is_null()) rec["line"] = line;
  ctx.create(rec);
  ctx.log("proposed", id, summary);
  return Outcome::toast("Proposed: " + summary);
}

std::optional<Outcome> classify(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustOpen(ctx, id);
  // Only proposals with a bank line can have their ops replaced, and this may be repeated while
  // they are open.
  if (member(*rec, "line").is_null()) throw OpError("invalid", "Only an unmatched bank line is classified");
  const Json& given = argValue(args, "ops");
  if (!given.is_array() || given.empty()) throw OpError("invalid", "Choose what it pays", "ops");
  ctx.patch(id, Json{{"ops", checkedOps(given)}});
  ctx.log("proposed", id, "Classified: " + stringMember(*rec, "summary"));
  return std::nullopt;
}

std::optional<Outcome> approve(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustOpen(ctx, id);
  const Json& all = member(*rec, "ops");
  Json selected = Json::array();
  const Json& only = argValue(args, "only");
  // `only` holds positions in the stored list and its order is the order of execution: [2, 0] runs
  // the third op, then the first. Entries that aren't integers or are out of range are passed over
  // without an error.
  if (only.is_array()) {
    for (const auto& i : only)
      if (i.is_number_integer() && i.get<std::int64_t>() >= 0 && all.is_array() &&
          static_cast<std::size_t>(i.get<std::int64_t>()) < all.size())
        selected.push_back(all[static_cast<std::size_t>(i.get<std::int64_t>())]);
  } else if (all.is_array()) {
    selected = all;
  }
  // Also reached when `only` names no valid position. The message depends on whether an
  // unclassified bank line is the likely cause.
  if (selected.empty())
    throw OpError("invalid", member(*rec, "line").is_null() ? "Nothing to approve"
                                                             : "Classify the line first: choose what it pays");

  // Remembers how long the list of touched bodies was, so that the entries added after this point
  // can be put down to the steps below.
  const std::size_t bodiesBefore = ctx.bodyBefore().size();
  for (const auto& step : selected) {
    const std::string op = stringMember(step, "op");
    // The stored list is tested again here instead of relying on checkedOps having seen it.
    if (op == kApprove) throw OpError("invalid", "A proposal can't approve proposals", "ops");
    // If a step throws, the exception leaves approve before decide is reached, so the approval
    // isn't recorded.
    ops::nestedExec(ctx, op, member(step, "args"));
  }
  if (stringMember(*rec, "source") == "agent") {
    // Notes an agent wrote stay marked as written outside, though the owner ran them.
    std::vector<std::string> written;
    // The ids are copied first, so the patches below don't work on a list that may change under
    // the loop.
    for (std::size_t i = bodiesBefore; i < ctx.bodyBefore().size(); ++i) written.push_back(ctx.bodyBefore()[i].first);
    for (const auto& noteId : written) {
      RecordPtr note = ctx.get(noteId);
      // A later step may have deleted the note or removed its body, and a note already marked
      // needs no second patch.
      if (!note || !ops::util::hasFacet(*note, "body") || member((*note)["body"], "outside") == Json(true)) continue;
      Json body = (*note)["body"];
      body["outside"] = true;
      ctx.patch(noteId, Json{{"body", body}}, false);
    }
  }
  // The proposal is closed as a whole. Ops left out through `only` aren't run and can't be
  // approved later, since mustOpen now refuses it.
  decide(ctx, id, "approved");
  const std::string text = "Approved: " + stringMember(*rec, "summary");
  ctx.log("approved", id, text);
  return Outcome::toast(text);
}

std::optional<Outcome> reject(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id, "proposal");
  // Unlike approve, rejecting a decided proposal is no error and does nothing, so a repeated
  // request leaves the first decision and its time in place.
  if (stringMember(*rec, "status") != "open") return std::nullopt;
  decide(ctx, id, "rejected");
  const std::string text = "Rejected: " + stringMember(*rec, "summary");
  ctx.log("rejected", id, text);
  return Outcome::toast(text);
}

}  // namespace exec

// Agent intake and import are listed for creating only; classifying and deciding are limited to
// web and cli. approve is also the one op registered as Online.
void registerProposalOps(ops::Registry& r) {
  using ops::Mode;
  const std::vector<std::string> webCli = {"web", "cli"};
  r.add({"proposal.create", "Propose", Mode::Offline, true, false, {"web", "cli", "agent-intake", "import"}, false,
         {"id"}, exec::create});
  r.add({"proposal.classify", "Classify", Mode::Offline, true, false, webCli, false, {}, exec::classify});
  r.add({"proposal.approve", "Approve", Mode::Online, true, false, webCli, true, {}, exec::approve});
  r.add({"proposal.reject", "Reject", Mode::Offline, true, false, webCli, false, {}, exec::reject});
}

}  // namespace sarn::proposals

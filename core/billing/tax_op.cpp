// billing.vat.set, in three forms:
//   {client, id}                      a client's VAT identifier, its taxId ("" removes it)
//   {project, rate?, reverseCharge?}  a project's own VAT (rate null and no
//                                     reverse charge go back to the settings')
//   {rate, id?, exempt?}              the settings: the seller's rate, VAT
//                                     identifier, and whether the seller is
//                                     under the VAT threshold and charges none
#include <cmath>

#include "billing/billing_ops.h"
#include "billing/tax.h"
#include "ops/args.h"
#include "ops/support.h"
#include "text/textutil.h"
#include "time/entry_rules.h"

namespace sarn::billing {

using time::textOf;

namespace {

double rateArg(const Json& args) {
  const Json& v = ops::argValue(args, "rate");
  if (!v.is_number() || !isVatRate(v.get<double>()))
    throw OpError("invalid", "Give a VAT rate from 0 to 100 %", "rate");
  return v.get<double>();
}

std::string vatIdArg(const Json& args) {
  const Json& v = ops::argValue(args, "id");
  if (!v.is_null() && !v.is_string()) throw OpError("invalid", "A VAT number is text", "id");
  std::string id = v.is_string() ? std::string(textutil::trim(v.get<std::string>())) : std::string();
  if (id.size() > 40) throw OpError("invalid", "Keep the VAT number to 40 characters", "id");
  return id;
}

bool flagArg(const Json& args, std::string_view key) {
  const Json& v = ops::argValue(args, key);
  return v.is_boolean() && v.get<bool>();
}

}  // namespace

namespace exec {

std::optional<ops::Outcome> setVat(ops::ExecContext& ctx, const Json& args) {
  if (ops::hasArg(args, "client")) {
    const std::string clientId = ops::argText(args, "client");
    RecordPtr client = ctx.must(clientId, "org");
    const std::string id = vatIdArg(args);
    // The client's tax number field, the one place an org keeps such a number.
    ctx.patch(clientId, Json::object({{"taxId", id.empty() ? ops::util::undefinedValue() : Json(id)}}));
    ctx.log("updated", clientId, "Set the VAT number of " + textOf(*client, "title"));
    return ops::Outcome::toast("VAT number saved");
  }
  if (ops::hasArg(args, "project")) {
    const std::string projectId = ops::argText(args, "project");
    RecordPtr project = ctx.must(projectId, "project");
    const std::string title = textOf(*project, "title");
    const bool reverse = flagArg(args, "reverseCharge");
    Json own = Json::object();
    if (ops::hasArg(args, "rate")) own["rate"] = rateArg(args);
    if (reverse) own["reverseCharge"] = true;
    ctx.patch(projectId, Json::object({{"vat", own.empty() ? ops::util::undefinedValue() : own}}));
    ctx.log("updated", projectId, "Set the VAT of " + title);
    return ops::Outcome::toast(own.empty() ? title + " follows the VAT in Settings"
                               : reverse   ? title + " is billed with reverse charge"
                                           : "VAT set for " + title);
  }
  ctx.must("settings:main", "settings");
  const bool exempt = flagArg(args, "exempt");
  Json vat = Json::object({{"rate", exempt && !ops::hasArg(args, "rate") ? 0.0 : rateArg(args)},
                           {"id", vatIdArg(args)},
                           {"exempt", exempt}});
  if (vat["rate"].get<double>() == std::floor(vat["rate"].get<double>()))
    vat["rate"] = static_cast<std::int64_t>(vat["rate"].get<double>());
  ctx.patch("settings:main", Json::object({{"vat", vat}}));
  ctx.log("settings", "settings:main", "Changed VAT");
  return ops::Outcome::toast(exempt ? "No VAT is charged" : "VAT set");
}

}  // namespace exec
}  // namespace sarn::billing

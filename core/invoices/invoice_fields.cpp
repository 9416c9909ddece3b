// What prop.set and delete may do to an invoice record.
#include "invoices/invoice_ops.h"
#include "invoices/invoice_rules.h"
#include "ops/rules.h"
#include "time/entry_rules.h"

namespace sarn::invoices {

using time::textOf;

namespace {

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The party the invoice is printed to: {name, address}, or null to clear it.
Json printedParty(const Json& value) {
  if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) return Json();
  const auto text = [&value](const char* key) {
    auto it = value.find(key);
    if (it == value.end() || it->is_null()) return std::string();
    if (!it->is_string()) throw OpError("invalid", "Bill to a name and an address", "printedParty");
    return trimmed(it->get<std::string>());
  };
  if (!value.is_object()) throw OpError("invalid", "Bill to a name and an address", "printedParty");
  const std::string name = text("name"), address = text("address");
  if (name.empty() && address.empty()) return Json();
  if (name.empty()) throw OpError("invalid", "Give the name to bill", "printedParty");
  if (name.size() > 200) throw OpError("invalid", "Keep the name to 200 characters", "printedParty");
  if (address.size() > 1000) throw OpError("invalid", "Keep the address to 1000 characters", "printedParty");
  return Json::object({{"name", name}, {"address", address}});
}

}  // namespace

std::optional<std::pair<Json, std::string>> invoiceFields(ops::ExecContext& ctx, const Json& invoice,
                                                          const std::string& key, const Json& value) {
  const std::string status = textOf(invoice, "status");
  if (status != "draft" && key != "internalNote")
    throw OpError("locked", "Invoice " + invoiceName(invoice) + " is " + status + " and can't be changed", key);
  if (key == "printedParty") return std::make_pair(Json::object({{key, printedParty(value)}}), std::string("Bill to"));
  if (key == "issueDate" || key == "dueDate") {
    const Json parsed = ops::rules::parseValue(*ctx.state, std::string(kInvoiceType), key, value, ctx.today());
    if (!parsed.is_string())
      throw OpError("invalid", key == "issueDate" ? "An invoice needs an issue date" : "An invoice needs a due date",
                    key);
    Json fields = Json::object({{key, parsed}});
    if (key == "issueDate") fields["year"] = std::stoi(parsed.get<std::string>().substr(0, 4));
    return std::make_pair(fields, std::string(key == "issueDate" ? "Issue date" : "Due date"));
  }
  return std::nullopt;
}

std::optional<std::string> invoiceDeleteBlock(const Json& invoice) {
  if (textOf(invoice, "status") == "draft") return std::nullopt;
  return "Invoice " + invoiceName(invoice) + " stays on record: void it instead";
}

}  // namespace sarn::invoices

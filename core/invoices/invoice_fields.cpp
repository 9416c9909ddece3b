// What prop.set and delete may do to an invoice record.
#include <cmath>

#include "billing/tax.h"
#include "invoices/invoice_ops.h"
#include "invoices/invoice_rules.h"
#include "ops/rules.h"
#include "schemas/text_rules.h"
#include "text/money.h"
#include "time/entry_rules.h"

namespace sarn::invoices {

using time::textOf;

namespace {

// Blank text returns early because substr would throw on a start of npos.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The party the invoice is printed to: {name, address}, or null to clear it.
Json printedParty(const Json& value) {
  if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) return Json();
  // Must be called only after the object check below. A missing or null member reads as empty, but
  // a number or a list in its place is refused.
  const auto text = [&value](const char* key) {
    auto it = value.find(key);
    if (it == value.end() || it->is_null()) return std::string();
    if (!it->is_string()) throw OpError("invalid", "Bill to a name and an address", "printedParty");
    return trimmed(it->get<std::string>());
  };
  if (!value.is_object()) throw OpError("invalid", "Bill to a name and an address", "printedParty");
  const std::string name = text("name"), address = text("address");
  // Tested after trimming, so a form sent back with only spaces clears the party. An address
  // without a name is refused instead.
  if (name.empty() && address.empty()) return Json();
  if (name.empty()) throw OpError("invalid", "Give the name to bill", "printedParty");
  if (name.size() > 200) throw OpError("invalid", "Keep the name to 200 characters", "printedParty");
  if (address.size() > 1000) throw OpError("invalid", "Keep the address to 1000 characters", "printedParty");
  return Json::object({{"name", name}, {"address", address}});
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Hours as a person types them: "2", "2,5", "1.75" or "2,5 h", at most two
// decimals. Nothing for any other text.
std::optional<double> typedHours(std::string text) {
  text = trimmed(text);
  // Trimmed a second time for the space before the unit: "2,5 h" becomes "2,5 " and then "2,5". A
  // lone "h" ends up empty and is refused below.
  if (!text.empty() && text.back() == 'h') text = trimmed(text.substr(0, text.size() - 1));
  std::size_t i = 0;
  std::string whole, decimals;
  while (i < text.size() && isDigit(text[i])) whole += text[i++];
  // A separator needs digits after it but not before it: ",5" is half an hour, "2," is refused.
  if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
    ++i;
    while (i < text.size() && isDigit(text[i])) decimals += text[i++];
    if (decimals.empty()) return std::nullopt;
  }
  // Characters left over mean the text was not one plain number, as in "1 000" or "2,5,1". Six
  // whole digits at most keep the value within the limit lineHours sets.
  if (i != text.size() || (whole.empty() && decimals.empty()) || decimals.size() > 2 || whole.size() > 6)
    return std::nullopt;
  while (decimals.size() < 2) decimals += '0';
  // The decimals were padded to two digits so that they count hundredths: "2,5" gives (200 + 50) /
  // 100 = 2.5, where an unpadded 5 would give 2.05.
  return (std::stod(whole.empty() ? "0" : whole) * 100 + std::stod(decimals)) / 100;
}

// Lets lineHours and linePrice name the real problem before parsing, which would only call the
// text malformed. Typed text may carry the hyphen or the typographic minus sign.
bool startsNegative(const Json& value) {
  if (value.is_number()) return value.get<double>() < 0;
  if (!value.is_string()) return false;
  const std::string text = trimmed(value.get<std::string>());
  return text.rfind("-", 0) == 0 || text.rfind("\xE2\x88\x92", 0) == 0;  // U+2212
}

// The quantity of a line in hours, rounded to two decimals.
double lineHours(const Json& value, const std::string& line) {
  if (startsNegative(value)) throw OpError("invalid", line + ": hours can't be negative", "lines");
  std::optional<double> hours;
  // NaN, infinity, null and every other JSON type leave the hours unset and are refused together
  // below.
  if (value.is_number() && std::isfinite(value.get<double>())) hours = value.get<double>();
  if (value.is_string()) hours = typedHours(value.get<std::string>());
  if (!hours || *hours > 999999) throw OpError("invalid", line + ": enter hours like 2,5", "lines");
  // Typed text already has two decimals at most, so this matters for numbers: 1.256 becomes 126
  // hundredths, stored as 1.26.
  return time::roundHalfUp(*hours * 100) / 100;
}

// The price of a line in cents: a number of cents, or an amount as typed.
std::int64_t linePrice(const Json& value, const std::string& line) {
  // Checked before rounding, or -0.4 cents would pass as 0.
  if (startsNegative(value)) throw OpError("invalid", line + ": the price can't be negative", "lines");
  std::optional<std::int64_t> cents;
  // The bound keeps llround inside the range of a 64-bit integer. A number is already in cents, so
  // 85 means 0.85, whereas typed text is read as a full amount.
  if (value.is_number() && std::isfinite(value.get<double>()) && std::fabs(value.get<double>()) < 1e15)
    cents = std::llround(value.get<double>());
  if (value.is_string()) cents = parseMoney(value.get<std::string>());
  if (!cents) throw OpError("invalid", line + ": enter a price like 85,00", "lines");
  return *cents;
}

// A member of the wrong type reads as empty rather than being refused. A numeric description is
// therefore reported as missing, and a numeric unit falls back to "h".
std::string textMember(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? trimmed(it->get<std::string>()) : std::string();
}

// What a line carries for billing: its own VAT rate and the tracked minutes
// it was drafted from, both kept through an edit.
void billedLineExtras(const Json& line, const std::string& name, Json& edited) {
  // A missing or null rate leaves the key off the edited line, while a rate out of range refuses
  // the whole edit.
  if (auto it = line.find("rate"); it != line.end() && !it->is_null()) {
    if (!it->is_number() || !billing::isVatRate(it->get<double>()))
      throw OpError("invalid", name + ": give a VAT rate from 0 to 100 %", "lines");
    edited["rate"] = *it;
  }
  // Unlike a bad rate, a tracked value that is negative or not a number is dropped without an
  // error.
  if (auto it = line.find("tracked"); it != line.end() && it->is_number() && it->get<double>() >= 0)
    edited["tracked"] = *it;
}

// A draft's lines as edited: each with a description, hours of at most two
// decimals and a price that is not negative. The first bad line refuses all.
Json editedLines(const Json& value) {
  // Lines are rebuilt from known members, so the display texts invoiceView adds, such as
  // amountText or qtyInput, are not stored when a form sends its lines back.
  if (!value.is_array() || value.empty()) throw OpError("invalid", "An invoice needs at least one line", "lines");
  Json lines = Json::array();
  for (std::size_t n = 0; n < value.size(); ++n) {
    const Json& line = value[n];
    const std::string name = "Line " + std::to_string(n + 1);
    if (!line.is_object()) throw OpError("invalid", name + " needs a description", "lines");
    const std::string desc = textMember(line, "desc");
    if (desc.empty()) throw OpError("invalid", name + " needs a description", "lines");
    if (!textrule::lengthWithin(desc, 1, 500)) throw OpError("invalid", "Keep the description of line " + std::to_string(n + 1) +
                                                        " to 500 characters", "lines");
    const Json null;
    // A missing quantity or price is passed on as null, which lineHours and linePrice refuse with
    // the line's name in the message.
    const double qty = lineHours(line.contains("qty") ? line["qty"] : null, name);
    const std::int64_t price = linePrice(line.contains("price") ? line["price"] : null, name);
    const std::string unit = textMember(line, "unit");
    Json edited = Json::object({{"desc", desc},
                                {"sub", textMember(line, "sub")},
                                {"qty", qty},
                                {"unit", unit.empty() ? "h" : unit},
                                {"price", price}});
    billedLineExtras(line, name, edited);
    lines.push_back(std::move(edited));
  }
  return lines;
}

}  // namespace

std::optional<std::pair<Json, std::string>> invoiceFields(ops::ExecContext& ctx, const Json& invoice,
                                                          const std::string& key, const Json& value) {
  const std::string status = textOf(invoice, "status");
  // The internal note gets past the lock but has no case below, so it ends in the empty result and
  // is left to the generic rules.
  if (status != "draft" && key != "internalNote")
    throw OpError("locked", "Invoice " + invoiceName(invoice) + " is " + status + " and can't be changed", key);
  if (key == "printedParty") return std::make_pair(Json::object({{key, printedParty(value)}}), std::string("Bill to"));
  if (key == "lines") return std::make_pair(Json::object({{key, editedLines(value)}}), std::string("Lines"));
  if (key == "issueDate" || key == "dueDate") {
    const Json parsed = ops::rules::parseValue(*ctx.state, std::string(kInvoiceType), key, value, ctx.today());
    // A cleared date is refused, since both dates are required on an invoice.
    if (!parsed.is_string())
      throw OpError("invalid", key == "issueDate" ? "An invoice needs an issue date" : "An invoice needs a due date",
                    key);
    Json fields = Json::object({{key, parsed}});
    // nextNumber groups by year, so moving a draft to 2027-01-04 has to make its year 2027. The
    // due date stays where it is.
    if (key == "issueDate") fields["year"] = std::stoi(parsed.get<std::string>().substr(0, 4));
    return std::make_pair(fields, std::string(key == "issueDate" ? "Issue date" : "Due date"));
  }
  return std::nullopt;
}

std::optional<std::string> invoiceDeleteBlock(const Json& invoice) {
  // Any status other than "draft" blocks the delete, so a status added later is protected without
  // a change here.
  if (textOf(invoice, "status") == "draft") return std::nullopt;
  return "Invoice " + invoiceName(invoice) + " stays on record: void it instead";
}

}  // namespace sarn::invoices

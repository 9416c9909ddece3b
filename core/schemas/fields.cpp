/*
 * Builds one table of field descriptors per record type and answers lookups from it. buildTable
 * writes the rows through the small builder F, then gives the remaining schema types an empty
 * entry; table() runs it on first use and keeps the result. fieldDescriptor and typeFieldsJson
 * both go through typeFields, so an unknown type gives null from all three. The returned pointers
 * lead into the kept table, which does not change once built, so callers may hold on to them but
 * do not own them.
 */
#include "schemas/fields.h"

#include <map>

#include "schemas/enums.h"
#include "schemas/records.h"

namespace sarn {

// The words end up in the JSON under `kind`, so changing one changes what its readers get. With no
// default case, a compiler can point out a kind that is not handled; the last return serves a
// value outside the enum.
const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Text: return "text";
    case FieldKind::Longtext: return "longtext";
    case FieldKind::Email: return "email";
    case FieldKind::Phone: return "phone";
    case FieldKind::Url: return "url";
    case FieldKind::Number: return "number";
    case FieldKind::Money: return "money";
    case FieldKind::Date: return "date";
    case FieldKind::Datetime: return "datetime";
    case FieldKind::Time: return "time";
    case FieldKind::Bool: return "bool";
    case FieldKind::Tags: return "tags";
    case FieldKind::Select: return "select";
    case FieldKind::Relation: return "relation";
    case FieldKind::Daterange: return "daterange";
    case FieldKind::Computed: return "computed";
  }
  return "text";
}

// Key, label and kind are written each time. The rest appear only when set, so a reader must take
// a missing one as empty or false.
Json FieldDescriptor::toJson() const {
  Json j = Json::object();
  j["key"] = key;
  j["label"] = label;
  j["kind"] = fieldKindName(kind);
  if (!options.empty()) j["options"] = options;
  if (!dynamicOptions.empty()) j["dynamicOptions"] = dynamicOptions;
  if (!unit.empty()) j["unit"] = unit;
  if (!placeholder.empty()) j["placeholder"] = placeholder;
  if (!to.empty()) j["to"] = to;
  if (many) j["many"] = true;
  if (readonly) j["readonly"] = true;
  // Tests whether the flag is set, not whether it is true: an explicit false must still be
  // written.
  if (context) j["context"] = *context;
  return j;
}

namespace {

using K = FieldKind;
using Words = std::vector<std::string>;

// A descriptor under construction: F("email", "Email", K::Email).hint("Add email…").
struct F {
  FieldDescriptor d;
  F(std::string key, std::string label, K kind) {
    d.key = std::move(key);
    d.label = std::move(label);
    d.kind = kind;
  }
  // Each setter changes the descriptor in place and returns the builder, so calls chain in any
  // order. Calling the same one twice keeps the last value.
  F& options(Words o) { d.options = std::move(o); return *this; }
  F& dynamic(std::string from) { d.dynamicOptions = std::move(from); return *this; }
  F& unit(std::string u) { d.unit = std::move(u); return *this; }
  F& hint(std::string p) { d.placeholder = std::move(p); return *this; }
  F& to(Words t) { d.to = std::move(t); return *this; }
  F& many() { d.many = true; return *this; }
  F& readonly() { d.readonly = true; return *this; }
  // Sets an explicit false, which toJson writes; rows that do not call it leave the flag unset.
  F& noContext() { d.context = false; return *this; }
  // Lets a finished chain stand directly in a list of descriptors. It copies, since the builder is
  // a temporary that is gone once the table statement ends.
  operator FieldDescriptor() const { return d; }  // NOLINT: table rows
};

// An unknown name gives an empty list, which toJson then leaves out, so the name must match an
// enumeration exactly.
Words enumWords(std::string_view name) { return schema::enumValues(name); }

// Each entry holds the keys shown by default, then the full field list in order. A shown key
// repeats the key of one of the rows, so rename both together. std::less<> lets lookups take a
// string_view without building a string.
std::map<std::string, TypeFields, std::less<>> buildTable() {
  const Words pages = {"item", "topic", "person", "org", "place", "project", "invoice", "bill", "stay"};
  std::map<std::string, TypeFields, std::less<>> t;
  // The first braces are the shown list: a note has two fields but shows neither by default.
  t["note"] = {{}, {F("event", "Event", K::Relation).to({"event"}),
                    F("date", "Date", K::Date).readonly()}};
  t["topic"] = {{}, {F("sources", "Sources", K::Relation).many().to(pages)}};
  t["person"] = {
      {"email", "phone", "address"},
      {F("email", "Email", K::Email).hint("Add email…"),
       F("phone", "Phone", K::Phone).hint("Add phone…"),
       F("address", "Address", K::Text).hint("Add address…"),
       F("org", "Organization", K::Relation).to({"org"}),
       F("role", "Role", K::Text),
       F("language", "Language", K::Select)
           .options({"Slovenian", "English", "Serbian", "Croatian", "German", "Lithuanian"}),
       F("channel", "Channel", K::Select).options({"WhatsApp", "Viber", "Email", "SMS"}),
       F("country", "Country", K::Text),
       F("tags", "Tags", K::Tags),
       F("handle", "Handle", K::Text).readonly()}};
  // The default category carries no choices of its own, only the word "categories" that says where
  // they come from.
  t["org"] = {
      {"address", "taxId", "email"},
      {F("address", "Address", K::Text).hint("Add address…"),
       F("taxId", "Tax / VAT ID", K::Text).hint("Add tax ID…").noContext(),
       F("email", "Email", K::Email).hint("Add email…"),
       F("website", "Website", K::Url),
       F("phone", "Phone", K::Phone),
       F("paymentTerms", "Payment terms", K::Number).unit("days"),
       F("defaultCategory", "Default category", K::Select).dynamic("categories"),
       F("related", "Related organization", K::Relation).to({"org"}),
       F("short", "Short name", K::Text),
       F("kind", "Kind", K::Select).options(enumWords("orgKind")),
       F("handle", "Handle", K::Text).readonly()}};
  // Kind and colour take their choices from the schema lists, so a word added there appears here
  // without a change.
  t["place"] = {
      {"kind", "address"},
      {F("kind", "Kind", K::Select).options(enumWords("placeKind")),
       F("address", "Address", K::Text).hint("Add address…"),
       F("unit", "Unit", K::Text),
       F("listingName", "Listing name", K::Text),
       F("listingUrl", "Listing URL", K::Url),
       F("liveSince", "Live since", K::Date),
       F("sharedMeters", "Shared meters", K::Bool),
       F("utilitiesToTenant", "Utilities to tenant", K::Bool),
       F("monthlyBills", "Expected monthly bills", K::Tags),
       F("color", "Colour", K::Select).options(schema::palette()),
       F("tag", "Tag", K::Text).readonly()}};
  t["project"] = {
      {"client", "status", "repo", "rate"},
      {F("client", "Client", K::Relation).to({"org"}),
       F("status", "Status", K::Select).options(enumWords("projectStatus")),
       F("repo", "Repo", K::Url).hint("Add repo URL or path…"),
       F("rate", "Hourly rate", K::Money).unit("/ h").hint("Add rate…"),
       F("color", "Colour", K::Select).options(schema::palette()),
       F("notWorkTime", "Does not count as working time", K::Bool),
       F("tag", "Tag", K::Text).readonly()}};
  // Status and number are Computed and also marked readonly, because the kind alone does not set
  // that flag.
  t["invoice"] = {
      {"billTo", "issueDate", "dueDate", "category"},
      {F("billTo", "Bill to", K::Relation).to({"person", "org"}),
       F("issueDate", "Issue date", K::Date),
       F("dueDate", "Due date", K::Date),
       F("category", "Category", K::Select).dynamic("categories"),
       F("place", "Place", K::Relation).to({"place"}),
       F("project", "Project", K::Relation).to({"project"}),
       F("stay", "Stay", K::Relation).to({"stay"}),
       F("servicePeriod", "Service period", K::Daterange),
       F("vatNote", "VAT note", K::Text),
       F("internalNote", "Internal note", K::Longtext),
       F("status", "Status", K::Computed).readonly(),
       F("number", "Number", K::Computed).readonly()}};
  // Status carries its choices and is readonly as well; the two are set independently.
  t["bill"] = {
      {"kind", "amount", "dueDate", "status"},
      {F("kind", "Kind", K::Select).options(enumWords("billKind")),
       F("amount", "Amount", K::Money),
       F("dueDate", "Due date", K::Date),
       F("status", "Status", K::Select).options(enumWords("billStatus")).readonly(),
       F("place", "Place", K::Relation).to({"place"}),
       F("issuer", "Issuer", K::Relation).to({"org"}),
       F("split", "Split", K::Select).options(enumWords("billSplit")),
       F("eTurizem", "eTurizem", K::Select).options({"Not submitted", "Submitted", "Differs"})}};
  t["stay"] = {
      {"guest", "start", "end", "net"},
      {F("guest", "Guest", K::Relation).to({"person"}),
       F("start", "Check-in", K::Date),
       F("end", "Check-out", K::Date),
       F("net", "Net payout", K::Money),
       F("gross", "Gross", K::Money),
       F("adults", "Adults", K::Number),
       F("children", "Children", K::Number),
       F("billedTo", "Billed to", K::Relation).to({"person", "org"}),
       F("rent", "Rent", K::Money).unit("/ month"),
       F("rentInvoiceDay", "Invoice day", K::Number),
       F("place", "Place", K::Relation).to({"place"}),
       F("kind", "Kind", K::Select).options(enumWords("stayKind"))}};
  // The `about` targets differ from `pages`: they add note and event and leave out item, so a new
  // page type has to be considered in both lists.
  t["todo"] = {
      {"day", "time", "context", "reminder"},
      {F("day", "Day", K::Date),
       F("time", "Time", K::Time),
       F("context", "Context", K::Relation).to({"project", "place"}),
       F("reminder", "Reminder", K::Computed).readonly(),
       F("duration", "Duration", K::Number).unit("min"),
       F("deadline", "Deadline", K::Date),
       F("repeat", "Repeat", K::Select).options({"daily", "weekly", "monthly", "yearly"}),
       F("people", "People", K::Relation).many().to({"person"}),
       F("about", "About", K::Relation)
           .to({"note", "topic", "person", "org", "place", "project", "invoice", "bill", "stay", "event"}),
       F("notes", "Notes", K::Longtext),
       F("status", "Status", K::Select).options(enumWords("taskStatus")).readonly(),
       F("project", "Project", K::Relation).to({"project"}).readonly()}};
  // All four fields are readonly, as are those of txn and timeentry below.
  t["event"] = {
      {"start", "end", "calendar", "location"},
      {F("start", "Start", K::Datetime).readonly(),
       F("end", "End", K::Datetime).readonly(),
       F("calendar", "Calendar", K::Text).readonly(),
       F("location", "Location", K::Text).readonly()}};
  // Symbol, exchange, ISIN and currency are readonly; the fields after them are not.
  t["security"] = {
      {"symbol", "isin", "sleeve"},
      {F("symbol", "Symbol", K::Text).readonly(),
       F("exchange", "Exchange", K::Text).readonly(),
       F("isin", "ISIN", K::Text).readonly(),
       F("ccy", "Currency", K::Text).readonly(),
       F("kind", "Kind", K::Select).options({"etf", "stock", "fund", "bond"}),
       F("sleeve", "Sleeve", K::Select).options({"core", "satellite"}),
       F("ter", "TER", K::Text).unit("%"),
       F("dist", "Distribution", K::Select).options({"acc", "dist"}),
       F("domicile", "Domicile", K::Text),
       F("sector", "Sector", K::Text)}};
  t["txn"] = {
      {"date", "kind", "qty", "price"},
      {F("date", "Date", K::Date).readonly(),
       F("kind", "Kind", K::Text).readonly(),
       F("qty", "Quantity", K::Text).readonly(),
       F("price", "Price", K::Text).readonly(),
       F("account", "Account", K::Text).readonly()}};
  t["timeentry"] = {
      {"date", "project"},
      {F("date", "Date", K::Date).readonly(),
       F("desc", "Description", K::Text).readonly(),
       F("project", "Project", K::Relation).to({"project"}).readonly()}};
  // Runs last and skips types that already have rows, so those keep their fields. The empty entry
  // tells a type without fields, whose JSON holds two empty lists, from an unknown one, whose JSON
  // is null.
  for (const auto& type : schema::schemaTypes())
    if (!t.count(type)) t[type] = {};
  return t;
}

// The static is built on the first call, and only once even if threads race for it, so it does not
// depend on start-up order with the lists it reads.
const std::map<std::string, TypeFields, std::less<>>& table() {
  static const auto t = buildTable();
  return t;
}

}  // namespace

const TypeFields* typeFields(std::string_view type) {
  auto it = table().find(type);
  return it == table().end() ? nullptr : &it->second;
}

// Null covers both an unknown type and an unknown key; typeFields tells the two apart.
const FieldDescriptor* fieldDescriptor(std::string_view type, std::string_view key) {
  const TypeFields* fields = typeFields(type);
  if (!fields) return nullptr;
  for (const auto& d : fields->fields)
    if (d.key == key) return &d;
  return nullptr;
}

Json typeFieldsJson(std::string_view type) {
  const TypeFields* fields = typeFields(type);
  // Returned as Json, nullptr becomes a JSON null, not an empty object.
  if (!fields) return nullptr;
  Json out = Json::object();
  out["shown"] = fields->shown;
  Json list = Json::array();
  for (const auto& d : fields->fields) list.push_back(d.toJson());
  out["fields"] = std::move(list);
  return out;
}

}  // namespace sarn

/*
 * Keeps the closed word lists in one static table and serves them by name or as JSON. The table is
 * built on the first call and then only read, so references into it stay valid.
 */
#include "schemas/enums.h"

#include "records/palette.h"

namespace sarn::schema {

const std::vector<Enumeration>& enumerations() {
  // The order of rows and of words is what callers receive; the palette row is copied from
  // kPalette.
  static const std::vector<Enumeration> all = {
      {"projectStatus", {"Active", "Paused", "Done"}},
      {"invoiceStatus", {"draft", "scheduled", "issued", "void"}},
      {"orgKind", {"Company", "Sole proprietor", "Public body", "Own company"}},
      {"placeKind", {"Short-term rental", "Long-term rental", "Home", "Other"}},
      {"billKind", {"Water", "Electricity", "Trash", "Heating", "Tourist tax", "Other"}},
      {"billStatus", {"missing", "unpaid", "paid", "none"}},
      {"billSplit", {"none", "tenant", "readings"}},
      {"stayKind", {"airbnb", "direct", "lease"}},
      {"timeSource", {"seed", "ical", "google", "orra"}},
      {"taskStatus", {"todo", "doing", "waiting", "done"}},
      {"folderTree", {"notes", "wiki"}},
      {"proposalSource", {"import", "agent"}},
      {"proposalStatus", {"open", "approved", "rejected"}},
      {"palette", std::vector<std::string>(kPalette.begin(), kPalette.end())},
  };
  return all;
}

// An unknown name gives a shared empty list, not an error, so a misspelt name goes unnoticed.
const std::vector<std::string>& enumValues(std::string_view name) {
  static const std::vector<std::string> none;
  for (const auto& e : enumerations())
    if (e.name == name) return e.values;
  return none;
}

Json enumerationsJson() {
  Json out = Json::object();
  for (const auto& e : enumerations()) out[e.name] = e.values;
  return out;
}

// Depends on the row name "palette" in the table; renaming that row would make this list empty.
const std::vector<std::string>& palette() { return enumValues("palette"); }

}  // namespace sarn::schema

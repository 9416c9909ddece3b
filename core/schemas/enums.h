#pragma once
// The closed word lists of the record model, in display order.
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace sarn::schema {

struct Enumeration {
  std::string name;
  std::vector<std::string> values;
};

// Every enumeration, in a fixed order: projectStatus, invoiceStatus, orgKind,
// placeKind, billKind, billStatus, billSplit, stayKind, timeSource, taskStatus,
// folderTree, proposalSource, proposalStatus, palette.
const std::vector<Enumeration>& enumerations();
// The values of one enumeration; empty when there is none by that name.
const std::vector<std::string>& enumValues(std::string_view name);
// {name: [values…]} in the fixed order.
Json enumerationsJson();

// Record colours, in order; the first six are the rotation for new projects.
const std::vector<std::string>& palette();

}  // namespace sarn::schema

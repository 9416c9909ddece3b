/*
 * Gathers palette hits from a vault state in up to three groups and keeps nothing between calls.
 * Projects and invoices are matched here, by `contains` against a needle lower-cased once, while
 * entries are chosen by time::filteredEntries from the query as typed. Each group is cut to its
 * own limit, so many hits in one never push out another.
 */
#include "search/palette_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "invoices/invoice_rules.h"
#include "time/entry_rules.h"
#include "time/views.h"
#include "unicode/text_services.h"

namespace sarn::search {
namespace {

using time::fieldOf;
using time::textOf;

const char* const kDot = " \u00b7 ";

// Only `text` is lower-cased here; the caller must pass a needle that already is, or upper-case
// letters in it would never match.
bool contains(std::string_view text, const std::string& needle) {
  return unicode::toLower(text).find(needle) != std::string::npos;
}

// This label is both searched and shown, so "inv" finds every invoice, drafts included.
std::string invoiceLabel(const Json& invoice) {
  return textOf(invoice, "status") == "draft" ? std::string("Draft invoice")
                                              : "Invoice " + invoices::invoiceName(invoice);
}

// An empty or unknown id gives an empty title, which leaves an invoice's detail as its date alone.
std::string projectTitle(const VaultState& state, const std::string& id) {
  const Json* project = id.empty() ? nullptr : state.record(id);
  return project ? textOf(*project, "title") : std::string();
}

Json hit(const char* kind, const Json& record, std::string label, std::string detail) {
  return Json::object(
      {{"kind", kind}, {"id", textOf(record, "id")}, {"label", std::move(label)}, {"detail", std::move(detail)}});
}

}  // namespace

std::string paletteEntryLabel(const Json& entry, const VaultState& state) {
  std::string label = textOf(entry, "desc");
  if (!label.empty()) return label;
  if (!textOf(entry, "project").empty()) label = time::projectName(entry, state, time::NamePlace::List);
  std::string tags;
  if (const Json* list = fieldOf(entry, "tags"); list && list->is_array())
    for (const auto& tag : *list) {
      if (!tag.is_string() || tag.get<std::string>().empty()) continue;
      if (!tags.empty()) tags += ", ";
      tags += tag.get<std::string>();
    }
  // The dot goes in only after a project name: "Website" with tags a and b gives "Website · a, b",
  // without a project "a, b".
  if (!tags.empty()) label += (label.empty() ? "" : kDot) + tags;
  return label.empty() ? std::string("Untitled entry") : label;
}

Json paletteSearch(const VaultState& state, std::string_view query) {
  Json out = Json::array();
  const std::string needle = unicode::toLower(query);
  if (!needle.empty()) {
    std::size_t projects = 0;
    for (const auto& p : time::activeProjects(state)) {
      if (projects == kPaletteOthers) break;
      const std::string title = textOf(*p, "title");
      if (!contains(title, needle)) continue;
      out.push_back(hit("project", *p, title, ""));
      ++projects;
    }
    std::vector<RecordPtr> found;
    for (const auto& inv : recordsOfType(state, std::string(invoices::kInvoiceType)))
      if (contains(invoiceLabel(*inv), needle)) found.push_back(inv);
    // Dates compare as text, so an invoice without one sorts last; the stable sort keeps vault
    // order among equal dates. The cut must follow the sort, or newer invoices could be dropped.
    std::stable_sort(found.begin(), found.end(), [](const RecordPtr& a, const RecordPtr& b) {
      return textOf(*a, "issueDate") > textOf(*b, "issueDate");
    });
    if (found.size() > kPaletteOthers) found.resize(kPaletteOthers);
    for (const auto& inv : found) {
      std::string detail = projectTitle(state, textOf(*inv, "project"));
      const std::string issued = textOf(*inv, "issueDate");
      if (!issued.empty()) detail += (detail.empty() ? "" : kDot) + issued;
      Json h = hit("invoice", *inv, invoiceLabel(*inv), detail);
      h["route"] = invoices::invoiceRoute(*inv);
      out.push_back(std::move(h));
    }
  }
  const auto& entries = time::filteredEntries(state, time::EntryFilter{"", "", std::string(query)});
  // With 75 matches `first` is 45 and the loop runs from 74 down to 45. The test reads `i` before
  // lowering it, so the body never sees a wrapped index when `first` is 0.
  const std::size_t first = entries.size() > kPaletteEntries ? entries.size() - kPaletteEntries : 0;
  for (std::size_t i = entries.size(); i-- > first;) {
    const Json& e = *entries[i];
    out.push_back(hit("entry", e, paletteEntryLabel(e, state), textOf(e, "date")));
  }
  return out;
}

}  // namespace sarn::search

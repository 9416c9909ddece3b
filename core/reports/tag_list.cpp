/*
 * Adds up tag use in one pass over the time entries, then sorts the totals. An entry's full
 * minutes go to each tag it holds: 60 minutes under two tags add 60 to both, so the tags' minutes
 * can sum to more than the time tracked.
 */
#include "reports/tag_list.h"

#include <algorithm>
#include <unordered_map>

#include "reports/report_entries.h"
#include "reports/report_query.h"
#include "unicode/text_services.h"

namespace sarn::reports {

std::vector<TagUse> tagList(const VaultState& state, time::Now now) {
  std::vector<TagUse> out;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& e : recordsOfType(state, std::string(time::kEntryType))) {
    const std::vector<std::string> tags = distinctTags(*e);
    if (tags.empty()) continue;
    const double minutes = time::entryMinutes(*e, now);
    for (const auto& t : tags) {
      // The index holds positions, not pointers, because growing the list can move its items.
      auto [it, fresh] = index.try_emplace(t, out.size());
      if (fresh) out.push_back(TagUse{t, 0, 0});
      TagUse& u = out[it->second];
      ++u.count;
      u.minutes += minutes;
    }
  }
  // Each tag is lower-cased once here, not in every comparison. Work and work stay separate rows.
  std::vector<std::pair<std::string, TagUse>> keyed;
  for (auto& u : out) keyed.emplace_back(unicode::toLower(u.tag), std::move(u));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.tag < b.second.tag;
  });
  out.clear();
  for (auto& [_, u] : keyed) out.push_back(std::move(u));
  return out;
}

Json tagListJson(const std::vector<TagUse>& list) {
  Json out = Json::array();
  for (const auto& u : list)
    out.push_back(Json::object({{"tag", u.tag}, {"count", u.count}, {"minutes", figureJson(u.minutes)}}));
  return out;
}

}  // namespace sarn::reports

// Closed years in volumes: the move and its inverse, the index, edits of
// sealed entries, and totals that read closed years from the index.
#include <gtest/gtest.h>

#include <map>

#include "time/instant.h"
#include "time/views.h"
#include "vault/vault_error.h"
#include "volume_fixtures.h"
#include "volumes/volume_bounds.h"
#include "volumes/volume_edit.h"
#include "volumes/volume_index.h"
#include "volumes/volume_move.h"
#include "volumes/volume_totals.h"

namespace sarn::volumetest {
namespace {

using namespace sarn::volumes;

// Per day and project: minutes, billable minutes, entries (archived ones apart).
using DayTotals = std::map<std::string, std::tuple<double, double, std::int64_t>>;

DayTotals totalsOfEntries(const Json& doc, int year, bool archived) {
  DayTotals out;
  for (const auto& r : doc["recs"]) {
    if (r["type"] != "timeentry" || r["date"].get<std::string>().substr(0, 4) != std::to_string(year)) continue;
    if (!r["archived"].is_null() != archived) continue;
    auto& [minutes, billable, count] = out[r["date"].get<std::string>() + " " + r.value("project", "")];
    const double m = time::entryMinutes(r);
    minutes += m;
    if (r["billable"] == true) billable += m;
    ++count;
  }
  return out;
}

DayTotals totalsOfIndex(const Json& entry, const char* field) {
  DayTotals out;
  if (!entry.contains(field)) return out;
  for (const auto& [key, cells] : entry[field].items()) {
    const auto day = readDay(cells);
    for (const DayCell& cell : *day)
      out[cellDate(entry["year"], key) + " " + entry["projects"][cell.project].get<std::string>()] = {
          cell.minutes, cell.billable, cell.count};
  }
  return out;
}

std::string vaultError(const std::function<void()>& f) {
  try {
    f();
    return "";
  } catch (const VaultError& e) {
    return e.what();
  }
}

TEST(VolumeMove, MovesAClosedYearWithItsIndexAndBringsItBack) {
  const Json vault = history();
  const VolumeWrite moved = moveYear(vault, 2022);

  ASSERT_EQ(moved.volumes.size(), 1u);
  const Json& volume = moved.volumes[0];
  EXPECT_EQ(volumeNameOf(volume).key(), "2022");
  EXPECT_EQ(entryIds(volume), entryIds(vault, 2022));
  EXPECT_TRUE(entryIds(moved.live, 2022).empty());
  EXPECT_EQ(entryIds(moved.live, 2023), entryIds(vault, 2023));
  EXPECT_EQ(moved.live["recs"].size() + volume["recs"].size(), vault["recs"].size());
  EXPECT_EQ(moved.live["meta"]["rev"], vault["meta"]["rev"].get<int>() + 1);
  // Everything that is not a 2022 entry stays where it was, in its order.
  EXPECT_EQ(moved.live["recs"][0], vault["recs"][0]);
  EXPECT_NO_THROW(validateVolume(volume, projectsOf(moved.live)));

  const Json index = vaultVolumes(moved.live);
  ASSERT_EQ(index.size(), 1u);
  const Json& entry = index[0];
  EXPECT_EQ(entry["key"], "2022");
  EXPECT_EQ(entry["count"], volume["recs"].size());
  EXPECT_EQ(entry["rev"], 1);
  EXPECT_EQ(entry["bytes"], documentBytes(volume));
  EXPECT_TRUE(entry["sealedSize"].is_null());
  std::string first = "9999", last;
  std::int64_t invoiced = 0;
  for (const auto& r : volume["recs"]) {
    first = std::min(first, r["date"].get<std::string>());
    last = std::max(last, r["date"].get<std::string>());
    invoiced += r.contains("invoice");
  }
  EXPECT_EQ(entry["first"], first);
  EXPECT_EQ(entry["last"], last);
  ASSERT_GT(invoiced, 0);
  EXPECT_EQ(totalsOfIndex(entry, "days"), totalsOfEntries(vault, 2022, false));
  EXPECT_EQ(totalsOfIndex(entry, "archivedDays"), totalsOfEntries(vault, 2022, true));
  EXPECT_FALSE(totalsOfIndex(entry, "archivedDays").empty());
  EXPECT_EQ(entry["invoices"], Json({{"invoice:i2022", invoiced}}));
  EXPECT_EQ(volumesOfInvoice(moved.live, "invoice:i2022"), std::vector<std::string>{"2022"});
  EXPECT_EQ(volumeForDate(moved.live, "2022-06-30"), "2022");
  EXPECT_EQ(volumeForDate(moved.live, "2023-01-01"), std::nullopt);

  // The inverse: the year back in the live document, the index gone with it.
  const VolumeWrite back = returnVolumes(moved.live, moved.volumes);
  EXPECT_EQ(entryIds(back.live), entryIds(vault));
  EXPECT_FALSE(back.live.contains("volumes"));
  EXPECT_EQ(back.removed, std::vector<std::string>{"2022"});
  EXPECT_NO_THROW(validateVault(back.live));
}

TEST(VolumeMove, AYearMovesIntoItsExistingVolume) {
  const Json vault = history();
  VolumeWrite first = moveYear(vault, 2022);
  // A 2022 entry logged afterwards lives in the live document until the next move.
  Json late = historyEntry(200);  // dated 2022
  late["id"] = "timeentry:late";
  late["slug"] = "late";
  first.live["recs"].push_back(late);
  const VolumeWrite second = moveYear(first.live, 2022, first.volumes);
  ASSERT_EQ(second.volumes.size(), 1u);
  EXPECT_EQ(second.volumes[0]["recs"].size(), first.volumes[0]["recs"].size() + 1);
  EXPECT_EQ(vaultVolumes(second.live)[0]["rev"], 2);
  EXPECT_TRUE(second.removed.empty());
  // Without the year's volume, the move is refused rather than losing it.
  EXPECT_EQ(vaultError([&] { moveYear(first.live, 2022); }), "Volume 2022 of this year was not given");
}

TEST(VolumeMove, AYearTooLargeForOneDocumentSplitsIntoMonths) {
  Json vault = history(0);
  const std::string longText(480, 'x');
  for (int n = 0; n < 6000; ++n) {
    Json e = historyEntry(n);
    const std::string date = "2019-" + two(1 + n % 12) + "-" + two(1 + n % 28);
    e["date"] = date;
    e.erase("start");
    e.erase("end");
    e["minutes"] = 30;
    e["desc"] = longText;
    e["archived"] = nullptr;
    e.erase("invoice");
    vault["recs"].push_back(e);
  }
  const VolumeWrite moved = moveYear(vault, 2019);
  ASSERT_GT(moved.volumes.size(), 1u);
  int expectFirst = 1;
  std::size_t total = 0;
  for (const auto& v : moved.volumes) {
    const VolumeName name = volumeNameOf(v);
    EXPECT_EQ(name.firstMonth, expectFirst);
    expectFirst = name.lastMonth + 1;
    EXPECT_LE(documentBytes(v), kMaxDocumentBytes);
    total += v["recs"].size();
  }
  EXPECT_EQ(expectFirst, 13);
  EXPECT_EQ(total, 6000u);
  EXPECT_EQ(vaultVolumes(moved.live)[0]["key"], volumeNameOf(moved.volumes[0]).key());
  EXPECT_NO_THROW(checkVolumeIndex(moved.live));
}

TEST(VolumeMove, PlanMovesOldestClosedYearsOnlyPastTheShare) {
  const auto usage = [](std::size_t records, std::size_t bytes, std::vector<YearUsage> years) {
    LiveUsage u;
    u.records = records;
    u.bytes = bytes;
    u.years = std::move(years);
    return u;
  };
  const std::size_t mib = 1024 * 1024;
  struct Case {
    const char* name;
    LiveUsage usage;
    std::vector<int> years;
    bool urgent;
  } cases[] = {
      {"within the share", usage(11000, 3 * mib, {{2020, 5000, mib, false}, {2026, 6000, 2 * mib, false}}), {}, false},
      {"records past the share", usage(13000, mib, {{2020, 2000, 0, false}, {2021, 3000, 0, false}}), {2020}, false},
      {"bytes past the share, two years needed",
       usage(9000, 4 * mib, {{2020, 3000, mib / 2, false}, {2021, 3000, mib, false}, {2026, 3000, 2 * mib, false}}),
       {2020, 2021},
       false},
      {"the current and previous years stay", usage(15000, mib, {{2026, 7000, 0, false}, {2027, 8000, 0, false}}), {},
       false},
      {"the running entry's year stays",
       usage(15000, mib, {{2020, 5000, 0, true}, {2021, 5000, 0, false}, {2026, 5000, 0, false}}),
       {2021},
       false},
      {"past the bound", usage(21000, mib, {{2020, 9000, 0, false}, {2026, 12000, 0, false}}), {2020}, true},
      {"the open years alone past the bound: the previous one moves too",
       usage(16000, 6 * mib, {{2024, 1000, mib / 4, false}, {2026, 7000, 2 * mib, false}, {2027, 8000, 3 * mib, false}}),
       {2024, 2026},
       true},
      {"but never the current year", usage(16000, 5 * mib + 1, {{2027, 16000, 5 * mib, false}}), {}, true},
  };
  for (const auto& c : cases) {
    const MovePlan plan = planMoves(c.usage, 2027);
    EXPECT_EQ(plan.years, c.years) << c.name;
    EXPECT_EQ(plan.urgent, c.urgent) << c.name;
  }
  // Measured from a document: a small vault moves nothing.
  EXPECT_TRUE(planMoves(history(), 2027).years.empty());
  const LiveUsage measured = liveUsage(history());
  EXPECT_EQ(measured.years.front().year, 2021);
  EXPECT_EQ(measured.years.back().year, 2027);
}

TEST(VolumeEdit, AnOpOnASealedEntryRewritesItsVolume) {
  const VolumeWrite moved = moveYear(history(), 2022);
  const Json& volume = moved.volumes[0];
  Json target;
  for (const auto& r : volume["recs"])
    if (r.contains("start") && r["archived"].is_null() && !r.contains("invoice")) {
      target = r;
      break;
    }
  const std::string id = target["id"];
  StatePtr state = stateFromDocument(documentWithVolume(moved.live, volume));

  // An edit stays in the volume; the index follows.
  ops::ExecResult edit = runOp(state, "time.edit",
                               Json{{"id", id}, {"fields", {{"desc", "Edited"}, {"project", "project:p3"}}}});
  VolumeWrite w = applyVolumeChanges(moved.live, volume, edit.changes);
  ASSERT_EQ(w.volumes.size(), 1u);
  EXPECT_EQ(w.volumes[0]["meta"]["rev"], 2);
  EXPECT_EQ(vaultVolumes(w.live)[0]["rev"], 2);
  EXPECT_EQ(entryIds(w.live), entryIds(moved.live));
  bool found = false;
  for (const auto& r : w.volumes[0]["recs"])
    if (r["id"] == id) found = r["desc"] == "Edited" && r["project"] == "project:p3";
  EXPECT_TRUE(found);
  EXPECT_EQ(totalsOfIndex(vaultVolumes(w.live)[0], "days"),
            totalsOfEntries(documentWithVolume(w.live, w.volumes[0]), 2022, false));

  // A split adds its second half to the same volume.
  if (target.contains("start")) {
    const std::string mid = target["start"].get<std::string>().substr(0, 11) + target["start"].get<std::string>().substr(11, 2) + ":30:00+01:00";
    ops::ExecResult split = runOp(state, "time.split",
                                  Json{{"id", id},
                                       {"newId", "timeentry:half"},
                                       {"expected", time::entryJsonText(target)},
                                       {"rates", time::rateFingerprint(*state, target, std::nullopt)},
                                       {"at", mid}});
    VolumeWrite s = applyVolumeChanges(moved.live, volume, split.changes);
    EXPECT_EQ(s.volumes[0]["recs"].size(), volume["recs"].size() + 1);
    EXPECT_EQ(entryIds(s.live), entryIds(moved.live));
  } else {
    ADD_FAILURE() << "the fixture's entry is not timed";
  }

  // An entry dated into an open year leaves the volume for the live document.
  ops::ExecResult redate = runOp(state, "time.edit",
                                 Json{{"id", id},
                                      {"fields",
                                       {{"date", "2026-03-03"},
                                        {"start", "2026-03-03T09:00:00+01:00"},
                                        {"end", "2026-03-03T10:00:00+01:00"}}}});
  VolumeWrite r = applyVolumeChanges(moved.live, volume, redate.changes);
  EXPECT_EQ(r.volumes[0]["recs"].size(), volume["recs"].size() - 1);
  EXPECT_EQ(entryIds(r.live, 2026).size(), entryIds(moved.live, 2026).size() + 1);
}

TEST(VolumeEdit, UndoOfAnEditMadeBeforeTheYearMovedRestoresTheSealedEntry) {
  const Json vault = history();
  const Json target = vault["recs"][30];  // an entry of 2021
  ASSERT_EQ(target["date"].get<std::string>().substr(0, 4), "2021");
  const std::string id = target["id"];
  ops::ExecResult edit = runOp(stateFromDocument(vault), "time.edit", Json{{"id", id}, {"fields", {{"desc", "Edited"}}}});
  Json edited = vault;
  for (auto& r : edited["recs"])
    if (r["id"] == id) r = *edit.state->record(id);
  const VolumeWrite moved = moveYear(edited, 2021);

  // The undo names the entry; its `before` date says which volume to open.
  ASSERT_EQ(volumeForDate(moved.live, target["date"].get<std::string>()), "2021");
  const auto journal = [&](const std::string& txId) {
    return txId == edit.result["txId"] ? std::optional<Json>(edit.result) : std::nullopt;
  };
  ops::ExecResult undo = runOp(stateFromDocument(documentWithVolume(moved.live, moved.volumes[0])), "undo",
                               Json{{"txId", edit.result["txId"]}}, journal);
  const VolumeWrite w = applyVolumeChanges(moved.live, moved.volumes[0], undo.changes);
  EXPECT_TRUE(entryIds(w.live, 2021).empty());
  std::size_t copies = 0;
  for (const auto& r : w.volumes[0]["recs"])
    if (r["id"] == id) {
      ++copies;
      EXPECT_EQ(r["desc"], target["desc"]);
    }
  EXPECT_EQ(copies, 1u);
}

TEST(VolumeEdit, RemovingAVolumesLastEntryRemovesTheVolume) {
  Json vault = history(0);
  Json e = historyEntry(1);
  e["date"] = "2019-05-05";
  e["start"] = "2019-05-05T09:00:00+02:00";
  e["end"] = "2019-05-05T10:00:00+02:00";
  vault["recs"].push_back(e);
  const VolumeWrite moved = moveYear(vault, 2019);
  StatePtr state = stateFromDocument(documentWithVolume(moved.live, moved.volumes[0]));
  ops::ExecResult del = runOp(state, "time.remove", Json{{"ids", Json::array({e["id"]})}});
  const VolumeWrite w = applyVolumeChanges(moved.live, moved.volumes[0], del.changes);
  EXPECT_TRUE(w.volumes.empty());
  EXPECT_EQ(w.removed, std::vector<std::string>{"2019"});
  EXPECT_FALSE(w.live.contains("volumes"));
  EXPECT_EQ(w.live["recs"], history(0)["recs"]);
}

TEST(VolumeDocument, RefusesWhatAVolumeMustNotHoldNamingIt) {
  const Json vault = history();
  const Json volume = moveYear(vault, 2022).volumes[0];
  const auto isProject = projectsOf(vault);
  const auto refusal = [&](const std::function<void(Json&)>& edit) {
    Json v = volume;
    edit(v);
    return vaultError([&] { validateVolume(v, isProject); });
  };
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    const char* message;
  } cases[] = {
      {"a record that is not an entry", [&](Json& v) { v["recs"].push_back(vault["recs"][0]); }, "Volume 2022: Invalid volume"},
      {"a running entry", [](Json& v) { v["recs"][1]["end"] = nullptr; v["recs"][1].erase("minutes"); v["recs"][1]["start"] = "2022-01-02T09:00:00+01:00"; }, "Volume 2022: Invalid volume"},
      {"an entry of another year", [](Json& v) { v["recs"][0]["date"] = "2023-01-01"; v["recs"][0].erase("start"); v["recs"][0].erase("end"); v["recs"][0]["minutes"] = 5; }, "Volume 2022: Invalid volume"},
      {"a project the live document lacks", [](Json& v) { v["recs"][0]["project"] = "project:gone"; }, "Volume 2022: Missing time project"},
      {"a repeated identifier", [](Json& v) { v["recs"].push_back(v["recs"][0]); }, "Volume 2022: Invalid record"},
      {"too many records", [](Json& v) { for (int i = 0; i < 20001; ++i) v["recs"].push_back(Json::object()); }, "Volume 2022: Invalid Orra vault"},
      {"no name", [](Json& v) { v["meta"].erase("volume"); }, "Invalid volume"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.edit), c.message) << c.name;
  EXPECT_EQ(refusal([](Json&) {}), "");
}

TEST(VolumeIndex, TodaysVaultsStayValidAndABrokenIndexIsRefused) {
  EXPECT_NO_THROW(validateLiveDocument(seedVault()));
  EXPECT_NO_THROW(validateLiveDocument(history()));
  const Json moved = moveYear(moveYear(history(), 2021).live, 2022, {}).live;
  EXPECT_NO_THROW(validateLiveDocument(moved));
  const auto broken = [&](const std::function<void(Json&)>& edit) {
    Json doc = moved;
    edit(doc);
    return vaultError([&] { checkVolumeIndex(doc); });
  };
  EXPECT_EQ(broken([](Json& d) { d["volumes"] = Json::object(); }), "Invalid volume index");
  EXPECT_EQ(broken([](Json& d) { std::swap(d["volumes"][0], d["volumes"][1]); }), "Invalid volume index");
  EXPECT_EQ(broken([](Json& d) { d["volumes"][0]["key"] = "2020"; }), "Invalid volume index");
  EXPECT_EQ(broken([](Json& d) { d["volumes"][0]["days"]["13-01"] = "0 1 1"; }), "Invalid volume index");
  // One day's cells: "project minutes entries billable?", apart by commas.
  const std::pair<Json, bool> days[] = {
      {"0 90 3", true},
      {"0 90 3 45,1 12.5 1", true},
      {Json::parse("[[0,90,3,45],[1,12.5,1]]"), true},  // as written before
      {"", false},
      {"99 1 1", false},  // no such project
      {"0 90", false},
      {"0 90 3 45 1", false},
      {"0 90 3,", false},
      {",0 90 3", false},
      {"0  90 3", false},
      {"0 90 3 ", false},
      {"0 ninety 3", false},
      {"0 0x5a 3", false},
      {"0 inf 3", false},
      {"-1 90 3", false},
      {"0.5 90 3", false},
      {"0 90 2.5", false},
      {Json::parse("[[0,90]]"), false},
      {Json(90), false},
  };
  for (const auto& [day, valid] : days)
    EXPECT_EQ(broken([&](Json& d) { d["volumes"][0]["days"].begin().value() = day; }),
              valid ? "" : "Invalid volume index")
        << stringify(day);
  Json sized = moved;
  EXPECT_TRUE(setSealedSize(sized, "2021", 12345));
  EXPECT_EQ(findVolume(sized, "2021")->at("sealedSize"), 12345);
  EXPECT_FALSE(setSealedSize(sized, "2020", 1));
}

// Rows of a week sheet with equal totals may come in another order once
// years moved (first-seen order); everything else is the same.
Json comparable(const time::WeekSheet& sheet) {
  Json out = toJson(sheet);
  std::vector<Json> rows(out["rows"].begin(), out["rows"].end());
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    if (a["total"] != b["total"]) return a["total"] > b["total"];
    return a.value("project", "") < b.value("project", "");
  });
  out["rows"] = rows;
  return out;
}

Json comparable(const ProjectTotals& totals) {
  Json out = toJson(totals);
  std::vector<Json> groups(out["projects"].begin(), out["projects"].end());
  std::sort(groups.begin(), groups.end(), [](const Json& a, const Json& b) { return a["id"] < b["id"]; });
  out["projects"] = groups;
  return out;
}

// The index as it was written before its days became texts: one array per cell.
Json withArrayDays(Json live) {
  for (auto& v : live["volumes"])
    for (const char* field : {"days", "archivedDays"}) {
      if (!v.contains(field)) continue;
      for (auto& [key, day] : v[field].items()) {
        Json cells = Json::array();
        const auto read = readDay(day);
        for (const DayCell& c : *read) {
          Json cell = Json::array({c.project, c.minutes, c.count});
          if (c.billable != 0) cell.push_back(c.billable);
          cells.push_back(std::move(cell));
        }
        day = std::move(cells);
      }
    }
  return live;
}

TEST(VolumeIndex, AnIndexWrittenWithArrayDaysReadsTheSameAndIsWrittenAnew) {
  const Json moved = moveYear(moveYear(history(), 2021).live, 2022).live;
  const Json earlier = withArrayDays(moved);
  ASSERT_NE(earlier, moved);
  EXPECT_NO_THROW(validateLiveDocument(earlier));
  for (const char* field : {"days", "archivedDays"})
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_EQ(totalsOfIndex(vaultVolumes(earlier)[i], field), totalsOfIndex(vaultVolumes(moved)[i], field));
  const StatePtr state = stateFromDocument(moved);
  const time::Now now = *time::momentOf("2027-01-04T12:00:00+01:00");
  EXPECT_EQ(toJson(yearTotals(*state, vaultVolumes(earlier), now)), toJson(yearTotals(*state, vaultVolumes(moved), now)));
  EXPECT_EQ(toJson(weekSheetAcross(*state, vaultVolumes(earlier), "2022-06-13", now)),
            toJson(weekSheetAcross(*state, vaultVolumes(moved), "2022-06-13", now)));
  // Moving another year writes the whole index in today's form.
  const Json next = moveYear(earlier, 2023).live;
  for (const auto& v : vaultVolumes(next))
    for (const auto& [key, day] : v["days"].items()) EXPECT_TRUE(day.is_string()) << v["key"] << " " << key;
}

TEST(VolumeTotals, AnswerTheSameBeforeAndAfterYearsMoved) {
  const Json all = history();
  Json moved = all;
  for (int year : {2021, 2022, 2023, 2024}) moved = moveYear(moved, year).live;
  ASSERT_EQ(vaultVolumes(moved).size(), 4u);
  const StatePtr before = stateFromDocument(all), after = stateFromDocument(moved);
  const time::Now now = *time::momentOf("2027-01-04T12:00:00+01:00");

  // The reference: the views themselves over the vault that never moved.
  for (const char* week : {"2021-03-01", "2022-06-13", "2023-12-25", "2024-12-30", "2025-02-24", "2026-12-28"}) {
    const Json reference = comparable(time::weekSheet(*before, week, now));
    EXPECT_EQ(comparable(weekSheetAcross(*before, Json::array(), week, now)), reference) << week;
    EXPECT_EQ(comparable(weekSheetAcross(*after, vaultVolumes(moved), week, now)), reference) << week;
  }
  EXPECT_EQ(toJson(yearTotals(*after, vaultVolumes(moved), now)), toJson(yearTotals(*before, Json::array(), now)));
  const auto years = yearTotals(*before, Json::array(), now);
  ASSERT_EQ(years.size(), 7u);
  for (const auto& y : years) {
    const time::Report r = time::reportFor(*before, std::to_string(y.year) + "-01-01", std::to_string(y.year) + "-12-31", now);
    EXPECT_EQ(y.minutes, r.total) << y.year;
    EXPECT_EQ(y.billable, r.billable) << y.year;
    EXPECT_EQ(y.count, r.rows.size()) << y.year;
  }
  struct Range {
    const char* from;
    const char* to;
  } ranges[] = {{"2021-01-01", "2025-12-31"}, {"2022-07-01", "2023-06-30"}, {"2024-12-01", "2025-01-31"},
                {"0001-01-01", "9999-12-31"}, {"2023-02-01", "2023-01-01"}};
  for (const auto& r : ranges) {
    const time::Report report = time::reportFor(*before, r.from, r.to, now);
    ProjectTotals reference;
    reference.total = report.total;
    reference.billable = report.billable;
    reference.count = report.rows.size();
    reference.projects = report.projects;
    EXPECT_EQ(comparable(projectTotals(*after, vaultVolumes(moved), r.from, r.to, now)), comparable(reference))
        << r.from << " " << r.to;
  }
}

}  // namespace
}  // namespace sarn::volumetest

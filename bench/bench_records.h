#pragma once
// Pieces the native benchmarks build their generated vaults from: instants on
// a date, the summer or winter offset of a date, and a priced project.
#include <cstdio>
#include <string>

#include "json/json.h"

namespace sarn::bench {

// "2026-03-02T09:30:00+01:00" for a date, a minute of the day and an offset.
inline std::string instant(const std::string& date, int minuteOfDay, const char* offset) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:00%s", date.c_str(), minuteOfDay / 60, minuteOfDay % 60, offset);
  return buf;
}

// Central European summer time from 29 March until `summerEnds` ("10-26"), roughly.
inline const char* offsetFor(const std::string& date, const char* summerEnds) {
  const std::string md = date.substr(5);
  return md >= "03-29" && md < summerEnds ? "+02:00" : "+01:00";
}

// Project number `p`: slug and tag "p{p}", title "Project {p}", blue, active.
inline Json project(int p) {
  Json rec = Json::object();
  rec["id"] = "project:p" + std::to_string(p);
  rec["type"] = "project";
  rec["slug"] = "p" + std::to_string(p);
  rec["title"] = "Project " + std::to_string(p);
  return rec;
}

}  // namespace sarn::bench

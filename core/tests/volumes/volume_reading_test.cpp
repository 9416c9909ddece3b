// Views over a closed year: the held vault read with the volumes a view
// opened, through the function table as the web layer calls it.
#include <gtest/gtest.h>

#include "bindings/table.h"
#include "volume_fixtures.h"
#include "volumes/volume_move.h"

namespace sarn::volumetest {
namespace {

using bindings::call;

// Entries the held vault shows to a reader, and whether the palette finds entry 200 (of 2022).
std::pair<std::size_t, bool> shown(std::int64_t rev) {
  const Json held = Json{{"heldRev", rev}};
  const Json entries = call("filteredEntries", Json::array({held, Json::object()}))["ok"];
  const Json hits = call("paletteSearch", Json::array({held, "Session 200"}))["ok"];
  bool found = false;
  for (const auto& hit : hits) found = found || hit.dump().find("timeentry:h200") != std::string::npos;
  return {entries.size(), found};
}

TEST(VolumeReading, AVolumeAViewOpenedIsReadWithTheHeldVaultUntilForgotten) {
  const Json vault = history();
  const volumes::VolumeWrite moved = volumes::moveYear(vault, 2022);
  const std::size_t all = entryIds(vault).size();
  const std::size_t sealed = moved.volumes[0]["recs"].size();
  const std::int64_t rev = moved.live["meta"]["rev"].get<std::int64_t>();

  call("sessionOpen", Json::array({moved.live}));
  EXPECT_EQ(shown(rev), std::make_pair(all - sealed, false));

  EXPECT_TRUE(call("sessionReadVolume", Json::array({"2022", moved.volumes[0]}))["ok"].is_null());
  EXPECT_EQ(shown(rev), std::make_pair(all, true));
  // Ops never see it: the held document is the live one.
  EXPECT_EQ(call("sessionDocument", Json::array())["ok"]["recs"].size(), moved.live["recs"].size());

  call("sessionForgetVolume", Json::array({"2022"}));
  EXPECT_EQ(shown(rev), std::make_pair(all - sealed, false));

  // Another open forgets every volume read with the vault before.
  call("sessionReadVolume", Json::array({"2022", moved.volumes[0]}));
  call("sessionOpen", Json::array({moved.live}));
  EXPECT_EQ(shown(rev), std::make_pair(all - sealed, false));
  call("sessionClose", Json::array());
}

}  // namespace
}  // namespace sarn::volumetest

// Clock stamps: their text form, their order, and the clock's rules on a
// local event and on a received stamp.
#include <gtest/gtest.h>

#include "sync/clock.h"

namespace sarn::sync {
namespace {

TEST(SyncStamp, TextRoundTripsAndSortsLikeTheStamps) {
  const Stamp a{1798963200000, 0, "deva"}, b{1798963200000, 1, "deva"}, c{1798963200000, 1, "devb"},
      d{1798963200001, 0, "deva"};
  EXPECT_EQ(a.text(), "1798963200000-0000-deva");
  for (const Stamp& s : {a, b, c, d}) EXPECT_EQ(Stamp::parse(s.text()), s);
  EXPECT_LT(a, b);  // the counter orders one millisecond
  EXPECT_LT(b, c);  // ties go by device id
  EXPECT_LT(c, d);
  EXPECT_LT(a.text(), b.text());
  EXPECT_LT(b.text(), c.text());
  EXPECT_LT(c.text(), d.text());
  for (const char* bad : {"", "1798963200000-0000-", "1798963200000-0000-Dev", "179896320000x-0000-deva",
                          "1798963200000-00g0-deva", "1798963200000_0000-deva"})
    EXPECT_FALSE(Stamp::parse(bad)) << bad;
}

TEST(SyncClock, EveryStampIsLaterThanEveryStampGivenOrSeen) {
  Clock clock("deva");
  const Stamp first = clock.tick(1000);
  EXPECT_EQ(first, (Stamp{1000, 0, "deva"}));
  EXPECT_EQ(clock.tick(1000), (Stamp{1000, 1, "deva"}));  // the same millisecond
  EXPECT_EQ(clock.tick(400), (Stamp{1000, 2, "deva"}));   // the wall clock ran back
  EXPECT_EQ(clock.tick(2000), (Stamp{2000, 0, "deva"}));

  clock.receive(Stamp{5000, 7, "devb"}, 2100);  // a device ahead of this one
  EXPECT_EQ(clock.tick(2200), (Stamp{5000, 9, "deva"}));
  clock.receive(Stamp{5000, 3, "devb"}, 2300);  // an older stamp moves only the counter
  EXPECT_EQ(clock.tick(2400), (Stamp{5000, 11, "deva"}));
  clock.receive(Stamp{100, 0, "devb"}, 9000);  // the wall clock is ahead of both
  EXPECT_EQ(clock.last(), (Stamp{9000, 0, "deva"}));

  Clock full("deva", Stamp{7000, 0xffff, "deva"});
  EXPECT_EQ(full.tick(7000), (Stamp{7001, 0, "deva"}));  // a full counter moves the millisecond on
}

}  // namespace
}  // namespace sarn::sync

/*
 * Checks the two sides of record identifiers: taking apart and validating text of the form
 * type:key, and making new keys. A generated key has ten characters for the time in milliseconds
 * followed by sixteen for ten more bytes. Because the time comes first and the alphabet is in
 * ascending order, comparing keys as plain text sorts them by time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "records/ids.h"

namespace sarn {
namespace {

TEST(RecordIds, TypeAndKeyOfIdentifiers) {
  struct Case { const char* id; const char* type; const char* key; };
  const Case cases[] = {
      {"todo:abc", "item", "abc"},
      {"note:2026-10-19", "item", "2026-10-19"},
      {"event:x", "item", "x"},
      {"item:01h", "item", "01h"},
      {"timeentry:x", "timeentry", "x"},
      {"a:b:c", "a", "b:c"},
      {"settings:main", "settings", "main"},
      {"nocolon", "", "nocolon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(typeOfId(c.id), c.type);
    EXPECT_EQ(keyOf(c.id), c.key);
  }
}

TEST(RecordIds, SlugSpaces) {
  EXPECT_EQ(slugSpaceOf("person"), "people");
  EXPECT_EQ(slugSpaceOf("org"), "people");
  EXPECT_EQ(slugSpaceOf("project"), "project");
  EXPECT_EQ(slugSpaceOf("item"), "item");
}

TEST(RecordIds, IdentifierShape) {
  struct Case { std::string text; bool ok; };
  // The literal with the no-break space is split before the b because a hex escape swallows any
  // hex digit that follows it.
  const Case cases[] = {
      {"project:abc", true},      {"timeentry:6f1c-4e", true}, {"a:b:c", true},
      {"Project:abc", false},     {":abc", false},             {"project:", false},
      {"project:a b", false},     {"project:a\xc2\xa0" "b", false},
      {"note:" + std::string(200, 'x'), true}, {"note:" + std::string(201, 'x'), false},
      {"note:\xc4\x8d", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isRecordId(c.text), c.ok);
  }
}

TEST(GeneratedKeys, EncodeTimeThenBytes) {
  // Ten bytes are 80 bits, which at 5 bits a character makes sixteen, and with ten for the time
  // the length is 26.
  EXPECT_EQ(keyAt(0, std::vector<std::uint8_t>(10, 0)), std::string(26, '0'));
  // The ULID reference time, in lower case.
  EXPECT_EQ(keyAt(1469918176385, {}).substr(0, 10), "01aryz6s41");
  EXPECT_EQ(keyAt(0, std::vector<std::uint8_t>(10, 0xFF)).substr(10), std::string(16, 'z'));
  // 5 bits at a time from the top of the first byte: 0b10000 → "g", then 0b11111 → "z".
  EXPECT_EQ(keyAt(0, {0x87, 0xC0}).substr(10, 4), "gz00");
  // Missing bytes count as zero; negative and fractional times are floored and clamped.
  EXPECT_EQ(keyAt(0, {}), std::string(26, '0'));
  EXPECT_EQ(keyAt(-5, {}), keyAt(0, {}));
  EXPECT_EQ(keyAt(31.9, {}), keyAt(31, {}));
  // 31 is the highest value one character holds, so 32 carries into the next place.
  EXPECT_EQ(keyAt(31, {}).substr(0, 10), "000000000z");
  EXPECT_EQ(keyAt(32, {}).substr(0, 10), "0000000010");
}

TEST(GeneratedKeys, SortByTimeAsText) {
  const std::vector<double> times{0, 1, 31, 32, 1000, 1469918176385, 1790000000000, 1790000000001};
  std::vector<std::string> keys;
  for (double t : times) keys.push_back(keyAt(t, std::vector<std::uint8_t>(10, 0xFF)));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Even the highest possible tail at one millisecond must sort before the lowest tail at the
  // next.
  EXPECT_LT(keyAt(1000, std::vector<std::uint8_t>(10, 0xFF)), keyAt(1001, {}));
}

TEST(GeneratedKeys, NewKeysAreFreshAndWellFormed) {
  std::set<std::string> seen;
  // Keys made within the same millisecond share their time part, so their being different rests on
  // the remaining bytes.
  for (int i = 0; i < 200; ++i) {
    const std::string k = newKey();
    ASSERT_EQ(k.size(), 26u);
    ASSERT_EQ(k.find_first_not_of(kKeyAlphabet), std::string::npos) << k;
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 200u);
  // The time part is now: a key made in 2026 or later starts past "01k".
  EXPECT_GT(newKey(), std::string("01k"));
}

}  // namespace
}  // namespace sarn

// Rank keys: the known keys other clients store, every error, and the order
// of keys between random neighbours.
#include <gtest/gtest.h>

#include <random>

#include "todo/rank.h"

namespace sarn::todo {
namespace {

std::optional<std::string_view> open() { return std::nullopt; }

TEST(RankKeys, KnownKeys) {
  struct Case {
    std::optional<std::string> a, b;
    std::string key;
  } cases[] = {
      {std::nullopt, std::nullopt, "a0"},
      {"a0", "a1", "a0V"},
      {std::nullopt, "a0", "Zz"},
      {"a0", std::nullopt, "a1"},
      {"az", std::nullopt, "b00"},
      {"Zz", std::nullopt, "a0"},
      {std::nullopt, "b10", "b0z"},
      {std::nullopt, "b00", "az"},
      {"a0V", "a1", "a0l"},
      {"a0", "a0V", "a0G"},
      {"a1", "a0", "a2"},  // a not below b: b counts as open
      {std::nullopt, "a0V", "a0"},
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzz", std::nullopt, "zzzzzzzzzzzzzzzzzzzzzzzzzzzV"},
      // Below the smallest integer but one: the smallest integer alone is never a key.
      {std::nullopt, "A00000000000000000000000001", "A00000000000000000000000000V"},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> a, b;
    if (c.a) a = *c.a;
    if (c.b) b = *c.b;
    EXPECT_EQ(rankBetween(a, b), c.key) << c.a.value_or("-") << " .. " << c.b.value_or("-");
  }
}

std::string errorOf(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  try {
    rankBetween(a, b);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "no error";
}

TEST(RankKeys, Errors) {
  EXPECT_EQ(errorOf("!0", open()), "invalid rank head !");
  EXPECT_EQ(errorOf(open(), "-a"), "invalid rank head -");
  EXPECT_EQ(errorOf("b0", open()), "invalid rank b0");
  EXPECT_EQ(errorOf(open(), "a0V0"), "invalid rank a0V0");
  EXPECT_EQ(errorOf("a0-", open()), "invalid rank a0-");
  EXPECT_EQ(errorOf("A00000000000000000000000000", open()), "invalid rank A00000000000000000000000000");
  // The ends of the integer range still leave room in the fraction.
  EXPECT_EQ(errorOf(open(), "A000000000000000000000000001"), "no error");
  EXPECT_EQ(rankBetween(open(), "A000000000000000000000000001"), "A000000000000000000000000000V");
  EXPECT_EQ(errorOf("zzzzzzzzzzzzzzzzzzzzzzzzzzz", open()), "no error");
}

TEST(RankKeys, KeysNeverGrowPastTheStoredLimit) {
  // Repeated inserts just below one key grow it by a digit each time; past 64
  // digits the key is refused rather than stored invalid.
  std::string low = "a0", high = "a1";
  std::string error;
  for (int i = 0; i < 1000 && error.empty(); ++i) {
    try {
      high = rankBetween(low, high);
      ASSERT_TRUE(isValidRank(high)) << high;
    } catch (const std::invalid_argument& e) {
      error = e.what();
    }
  }
  EXPECT_EQ(error, "rank too long");
}

TEST(RankKeys, Validity) {
  for (const char* good : {"a0", "a0V", "Zz", "zzzzzzzzzzzzzzzzzzzzzzzzzzz", "A000000000000000000000000001"})
    EXPECT_TRUE(isValidRank(good)) << good;
  for (const char* bad : {"", "a", "a0V0", "A00000000000000000000000000", "a0-", "!0"})
    EXPECT_FALSE(isValidRank(bad)) << bad;
  EXPECT_FALSE(isValidRank("a0" + std::string(63, 'V')));
  EXPECT_TRUE(isValidRank("a0" + std::string(62, 'V')));
}

TEST(RankKeys, ImplicitRankAndOrder) {
  EXPECT_EQ(implicitRank("todo:x-1"), "a0x01" + std::string(23, '0') + "V");
  EXPECT_EQ(implicitRank("item:" + std::string(40, 'k')), "a0" + std::string(26, 'k') + "V");
  Json a = {{"id", "todo:ab-1"}, {"type", "item"}, {"task", Json::object()}};
  Json b = {{"id", "todo:ab_1"}, {"type", "item"}, {"task", Json::object()}};
  // Both keys read as "ab01…": the identifier breaks the tie, both ways round.
  EXPECT_EQ(effectiveRank(a), effectiveRank(b));
  EXPECT_TRUE(rankedBefore(a, b));
  EXPECT_FALSE(rankedBefore(b, a));
  Json ranked = {{"id", "todo:z"}, {"type", "item"}, {"task", {{"rank", "Zz"}}}};
  EXPECT_TRUE(rankedBefore(ranked, a));
  Json invalid = {{"id", "todo:x-1"}, {"type", "item"}, {"task", {{"rank", "a0V0"}}}};
  EXPECT_EQ(effectiveRank(invalid), implicitRank("todo:x-1"));
}

TEST(RankKeys, RandomNeighboursGetAKeyStrictlyBetween) {
  std::mt19937 rng(14);
  std::vector<std::string> keys = {"a0"};
  // Grow a set of keys by inserting at random places, then check every new key.
  for (int i = 0; i < 2000; ++i) {
    std::sort(keys.begin(), keys.end());
    std::size_t at = rng() % (keys.size() + 1);
    std::optional<std::string_view> a, b;
    if (at > 0) a = keys[at - 1];
    if (at < keys.size()) b = keys[at];
    std::string key;
    try {
      key = rankBetween(a, b);
    } catch (const std::invalid_argument& e) {
      ASSERT_STREQ(e.what(), "rank too long");
      continue;
    }
    ASSERT_TRUE(isValidRank(key)) << key;
    if (a) {
      ASSERT_LT(std::string(*a), key);
    }
    if (b) {
      ASSERT_LT(key, std::string(*b));
    }
    keys.push_back(key);
  }
}

}  // namespace
}  // namespace sarn::todo

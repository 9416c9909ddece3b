/*
 * Checks the comparison of JSON values and the handling of members marked as undefined. Such a
 * member counts as absent, whereas null is a value like any other, and dropUndefined takes out the
 * former and keeps the latter.
 */
#include <gtest/gtest.h>

#include "records/values.h"

namespace sarn {
namespace {

TEST(DeepEqual, ComparesStructureNotKeyOrder) {
  struct Case { const char* a; const char* b; bool equal; };
  const Case cases[] = {
      {R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", true},
      {R"({"a":1})", R"({"a":1.0})", true},
      {R"({"a":{"x":[{"y":null}]}})", R"({"a":{"x":[{"y":null}]}})", true},
      {R"({"a":null})", R"({})", false},
      {R"([1,2])", R"([2,1])", false},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"({"a":"1"})", R"({"a":1})", false},
      {R"({"a":0})", R"({"a":false})", false},
      {R"([])", R"({})", false},
  };
  // Both directions are compared, because a walk over the keys of one side alone would miss an
  // extra key on the other.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(deepEqual(parseJson(c.a), parseJson(c.b)), c.equal);
    EXPECT_EQ(deepEqual(parseJson(c.b), parseJson(c.a)), c.equal);
  }
}

TEST(DeepEqual, UndefinedKeysCountAsAbsent) {
  Json a = parseJson(R"({"a":1})");
  Json b = parseJson(R"({"a":1})");
  b["gone"] = undefinedValue();
  EXPECT_TRUE(deepEqual(a, b));
  EXPECT_TRUE(deepEqual(b, a));
  // Overwriting a with undefined amounts to removing it, so c no longer equals a but equals an
  // empty object.
  Json c = parseJson(R"({"a":1})");
  c["a"] = undefinedValue();
  EXPECT_FALSE(deepEqual(a, c));
  EXPECT_TRUE(deepEqual(c, Json::object()));
}

TEST(DropUndefined, RemovesOnlyUndefinedKeysInOrder) {
  Json rec = Json::object();
  rec["id"] = "project:a";
  rec["color"] = undefinedValue();
  rec["archived"] = nullptr;
  rec["tags"] = Json::array();
  Json out = dropUndefined(rec);
  EXPECT_EQ(stringify(out), R"({"id":"project:a","archived":null,"tags":[]})");
}

}  // namespace
}  // namespace sarn

#include <gtest/gtest.h>

#include "json/json.h"

namespace sarn {
namespace {

TEST(Stringify, NumbersMatchJavaScript) {
  struct Case { double in; const char* out; };
  const Case cases[] = {
      {1.0, "1"},          {-0.0, "0"},          {0.1, "0.1"},
      {1.5, "1.5"},        {-2.25, "-2.25"},     {1e21, "1e+21"},
      {1e20, "100000000000000000000"},           {123456789.125, "123456789.125"},
      {1e-6, "0.000001"},  {1e-7, "1e-7"},       {1.5e-7, "1.5e-7"},
      {0.000123, "0.000123"}, {2.5e300, "2.5e+300"}, {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.in), c.out) << c.in;
}

TEST(Stringify, KeepsKeyOrderAndEscapesLikeJavaScript) {
  Json v = Json::object();
  v["z"] = 1;
  v["a"] = "tab\there \"q\" back\\slash \x01 é/€";
  v["m"] = Json::array({true, nullptr, 2.0, Json::object()});
  EXPECT_EQ(stringify(v),
            "{\"z\":1,\"a\":\"tab\\there \\\"q\\\" back\\\\slash \\u0001 é/€\",\"m\":[true,null,2,{}]}");
}

TEST(Stringify, IndentsLikeJavaScript) {
  Json v = parseJson(R"({"a":[1,{"b":[]}],"c":{}})");
  EXPECT_EQ(stringify(v, 2), "{\n  \"a\": [\n    1,\n    {\n      \"b\": []\n    }\n  ],\n  \"c\": {}\n}");
}

TEST(ParseJson, ReportsMalformedInputInOneLine) {
  try {
    parseJson("{\"a\":");
    FAIL();
  } catch (const JsonParseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Malformed JSON: ", 0), 0u);
  }
}

TEST(ParseJson, RefusesTextItCannotHoldSafely) {
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  const std::string fine = std::string(500, '[') + std::string(500, ']');
  EXPECT_THROW(parseJson(deep), JsonParseError);
  EXPECT_NO_THROW(parseJson(fine));
  // Brackets inside strings are text, not nesting.
  EXPECT_NO_THROW(parseJson("\"" + std::string(600, '[') + "\""));
  EXPECT_THROW(parseJson("[1e400]"), JsonParseError);
}

}  // namespace
}  // namespace sarn

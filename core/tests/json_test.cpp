/*
 * Holds the JSON writer to JavaScript's output and the JSON reader to the answers of the library's
 * own parser. Writer tests compare exact text. Reader tests give the same text to parseJson and
 * Json::parse, then compare values with sameJson and refusals by exact message, which match once
 * the library's bracketed prefix is cut off and "Malformed JSON: " put in front. The depth limit
 * is not the library's, so libraryAnswer applies it before asking, and the last test runs that
 * comparison over a corpus and seeded random damage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "json/json.h"
#include "json/same_value.h"
#include "vault/document.h"

namespace sarn {
namespace {

TEST(Stringify, NumbersMatchJavaScript) {
  struct Case { double in; const char* out; };
  // The pairs straddle the points where JavaScript changes notation: 1e20 is written out in digits
  // and 1e21 takes an exponent, 1e-6 is plain and 1e-7 is not. The last value needs all 17 digits
  // to read back as the same double.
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
  // z goes in before a, so an object type that sorted its keys would fail here.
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
  // 1e400 is beyond the largest double, so it is refused instead of becoming infinity.
  EXPECT_THROW(parseJson("[1e400]"), JsonParseError);
}

TEST(ParseJson, BuildsWhatTheLibraryParserBuilds) {
  // The long integers sit on both sides of the unsigned and signed 64-bit limits, where a reader
  // has to change to another number type. 1e-400 underflows and is still accepted, unlike the
  // overflowing 1e400.
  const char* texts[] = {
      "0", "-0", "7", "-7", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1.5", "-0.0", "1e2", "1E+2", "2.5e-3", "1e-400", "123456789012345678901234567890",
      "\"\"", "\"plain\"", "\"esc \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u0000 \\u00e9 \\u20AC \\ud834\\udd1e\"",
      "\"é € 𝄞 \x7f\"", "true", "false", "null", " \t\r\n[ 1 , 2 ]\n", "[]", "{}", "[[],{},[{}]]",
      R"({"b":1,"a":{"c":[true,null]},"b":2})",  // a repeated key: first place, last value
      R"({"id":"timeentry:x","start":"2026-10-19T09:00:00+02:00","minutes":15,"rate":65.5,"tags":[]})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const Json library = Json::parse(text);
    const Json ours = parseJson(text);
    EXPECT_TRUE(sameJson(ours, library)) << ours.dump() << " vs " << library.dump();
  }
}

TEST(ParseJson, MalformedTextGetsTheLibraryParsersMessage) {
  // The raw bytes are ill-formed UTF-8 of different kinds: a lead byte without its tail, an
  // overlong form, an encoded surrogate, a value above U+10FFFF and a sequence cut short. The last
  // two rows are a whole and a broken byte order mark.
  const char* texts[] = {
      "", " ", "[1,]", "{\"a\" 1}", "{\"a\":1,}", "01", "-", "1.", ".5", "1e", "+1", "tru", "nul", "[1] x",
      "\"open", "\"tab\there\"", "\"\\x\"", "\"\\u12\"", "\"\\ud834\"", "\"\\ud834\\u0041\"", "\"\\udd1e\"",
      "\"\xc3\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe2\x82\"", "[1e400]",
      "{\"a\":1}}", "\xef\xbb\xbf[1]", "\xef\xbb[1]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string expected;
    bool libraryParses = true;
    try {
      const Json parsed = Json::parse(text);
    } catch (const Json::out_of_range&) {
      libraryParses = false;
      expected = "Malformed JSON: a number is out of range";
    } catch (const Json::parse_error& e) {
      libraryParses = false;
      std::string msg = e.what();
      // Cuts the library's identifier: "[json.exception.parse_error.101] parse error…" becomes
      // "Malformed JSON: parse error…".
      expected = "Malformed JSON: " + msg.substr(msg.find("] ") + 2);
    }
    if (libraryParses) {
      // A byte order mark is the library's to skip; the result is the same.
      EXPECT_TRUE(sameJson(parseJson(text), Json::parse(text)));
      continue;
    }
    try {
      parseJson(text);
      ADD_FAILURE() << "parsed";
    } catch (const JsonParseError& e) {
      EXPECT_EQ(e.what(), expected);
    }
  }
}


// What the library's own parser answers for a text, with the core's depth
// limit and messages: a value, or the error message.
struct LibraryAnswer {
  bool parsed = false;
  Json value;
  std::string message;
};

LibraryAnswer libraryAnswer(const std::string& text) {
  LibraryAnswer a;
  // Depth is counted over the whole text before any parsing, so text that is both too deep and
  // malformed is expected to give the depth message, even where the syntax error comes first.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  if (deepest > 512) {
    a.message = "Malformed JSON: nested more than 512 levels deep";
    return a;
  }
  try {
    a.value = Json::parse(text);
    a.parsed = true;
  } catch (const Json::out_of_range&) {
    a.message = "Malformed JSON: a number is out of range";
  } catch (const Json::parse_error& e) {
    const std::string msg = e.what();
    a.message = "Malformed JSON: " + msg.substr(msg.find("] ") + 2);
  }
  return a;
}

void expectLibraryAnswer(const std::string& text, const std::string& what) {
  const LibraryAnswer want = libraryAnswer(text);
  try {
    const Json ours = parseJson(text);
    EXPECT_TRUE(want.parsed) << what << ": parsed, the library says " << want.message;
    if (want.parsed) EXPECT_TRUE(sameJson(ours, want.value)) << what;
  } catch (const JsonParseError& e) {
    EXPECT_EQ(e.what(), want.parsed ? std::string("(parsed)") : want.message) << what;
  }
}

// Every file of the fuzz corpus, a vault document, and damaged copies of
// each (cut short, a byte changed, nested deeper) read as the library reads them.
TEST(ParseJson, AnswersAsTheLibraryOverTheCorpusAndDamagedCopies) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& file : std::filesystem::recursive_directory_iterator(SARN_FUZZ_CORPUS)) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    texts.emplace_back(file.path().filename().string(), bytes.str());
  }
  // Checked before the vault is added, since an empty corpus would otherwise pass unnoticed.
  ASSERT_FALSE(texts.empty());
  Json vault = seedVault();
  vault["recs"][0]["title"] = "Caf\u00e9 \"quoted\" \u20ac\t\U0001D11E";
  vault["meta"]["rate"] = -0.5;
  texts.emplace_back("vault", stringify(vault, 2));
  // 511 arrays, the object and the empty array inside it make 513 levels, one more than the limit
  // of 512.
  texts.emplace_back("nested 512", std::string(511, '[') + "{\"a\":[]}" + std::string(511, ']'));
  // The fixed seed repeats the same sequence of damage on each run. Directory order is
  // unspecified, though, so another machine may pair that damage with other files; the name and
  // position in the message identify a failure.
  std::mt19937 rng(20270104);
  const char bytes[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '0', '-', 'e', '.', ' ', 'u', '\x80', '\xff', '\0'};
  for (const auto& [name, text] : texts) {
    expectLibraryAnswer(text, name);
    // An empty text has no position to damage, and rng() % 0 would be undefined.
    for (int i = 0; i < 24 && !text.empty(); ++i) {
      const std::size_t at = rng() % text.size();
      expectLibraryAnswer(text.substr(0, at), name + " cut at " + std::to_string(at));
      std::string changed = text;
      changed[at] = bytes[rng() % sizeof bytes];
      expectLibraryAnswer(changed, name + " byte " + std::to_string(at) + " changed");
    }
    // Text without brackets lands on exactly 512 levels and is still parsed; one real bracket in
    // it goes over the limit.
    expectLibraryAnswer(std::string(512, '[') + text + std::string(512, ']'), name + " nested deeper");
  }
}

}  // namespace
}  // namespace sarn

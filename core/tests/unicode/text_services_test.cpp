#include <gtest/gtest.h>

#include "unicode/text_services.h"

namespace sarn::unicode {
namespace {

TEST(TextServices, NormalizationForms) {
  const std::string composed = "\xc4\x8d";          // č
  const std::string decomposed = "c\xcc\x8c";       // c + combining caron
  EXPECT_EQ(normalize(composed, Form::NFD), decomposed);
  EXPECT_EQ(normalize(decomposed, Form::NFC), composed);
  EXPECT_EQ(normalize("\xef\xac\x81", Form::NFKD), "fi");     // ﬁ ligature
  EXPECT_EQ(normalize("\xef\xac\x81", Form::NFD), "\xef\xac\x81");
  EXPECT_EQ(normalize("\xe2\x91\xa0", Form::NFKC), "1");      // circled one
  EXPECT_EQ(normalize(std::string("a\0b", 3), Form::NFD), std::string("a\0b", 3));
  EXPECT_EQ(formFromName("NFKD"), Form::NFKD);
  EXPECT_THROW(formFromName("nfkd"), std::invalid_argument);
}

TEST(TextServices, LowerCaseIsLocaleIndependent) {
  EXPECT_EQ(toLower("ABC Šđ"), "abc šđ");
  EXPECT_EQ(toLower("\xc4\xb0"), "i\xcc\x87");  // İ → i + combining dot, as in JavaScript
  EXPECT_EQ(toLower("ΟΔΟΣ ΟΔΟΣ"), "οδος οδος");  // final sigma
  EXPECT_EQ(toLower("ẞ"), "ß");
}

TEST(TextServices, Letters) {
  for (char32_t c : {U'a', U'Z', U'š', U'Đ', U'ł', U'ß', U'ø', U'日', U'ǅ'}) EXPECT_TRUE(isLetter(c)) << int(c);
  for (char32_t c : {U'1', U' ', U'-', U'\u0301', U'٣', U'€'}) EXPECT_FALSE(isLetter(c)) << int(c);
}

TEST(TextServices, RegexSpeaksJavaScriptSyntax) {
  // Lookbehind and Unicode properties.
  Regex vat(R"((?<![\p{L}\d])SI[\s-]?\d{8}(?!\d))");
  EXPECT_TRUE(vat.test("DDV: SI 12345678"));
  EXPECT_FALSE(vat.test("ŠSI12345678"));
  EXPECT_FALSE(vat.test("si12345678"));
  EXPECT_FALSE(vat.test("SI123456789"));
  // \d is ASCII only, \s is JavaScript's white space (U+FEFF yes, U+0085 no).
  Regex digits(R"(^\d+$)");
  EXPECT_TRUE(digits.test("0123"));
  EXPECT_FALSE(digits.test("\xd9\xa3"));  // Arabic-Indic three
  Regex space(R"(^a\sb$)");
  EXPECT_TRUE(space.test("a\xef\xbb\xbf" "b"));
  EXPECT_FALSE(space.test("a\xc2\x85" "b"));
  Regex inClass(R"(^[\s\d]+$)");
  EXPECT_TRUE(inClass.test("1 2\t3"));
  EXPECT_FALSE(inClass.test("1x"));
  // Case-insensitive matching of non-ASCII letters.
  Regex tax(R"(davčn\p{L}* (?:številk\p{L}*|št))", Regex::IgnoreCase);
  EXPECT_TRUE(tax.test("DAVČNA ŠTEVILKA"));
  EXPECT_THROW(Regex("(unclosed"), RegexError);
}

TEST(TextServices, IgnoreCaseFoldsOneCharacterAtATime) {
  struct Case { const char* pattern; const char* text; bool match; };
  const Case cases[] = {
      {"passport", "PASSPORT", true},
      {"passport", "pa\xc5\xbfsport", true},   // long s folds to s
      {"passport", "pa\xc3\x9fport", false},   // ß is not "ss"
      {"fi", "\xef\xac\x81", false},          // nor is the ﬁ ligature "fi"
      {"(?<!x)ab(?:cd|ef)(?<word>gh)\\k<word>", "ABEFghGH", true},
      {"a\\p{Lu}{2}b", "aŠŽB", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    EXPECT_EQ(Regex(c.pattern, Regex::IgnoreCase).test(c.text), c.match);
  }
}

TEST(TextServices, FindAllReportsByteSpans) {
  Regex run(R"(\d(?:[\s-]?\d)*)");
  const std::string text = "čč 12-3 ž 45";
  const auto spans = run.findAll(text);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(text.substr(spans[0].start, spans[0].end - spans[0].start), "12-3");
  EXPECT_EQ(text.substr(spans[1].start, spans[1].end - spans[1].start), "45");
  // Empty matches advance by a whole character instead of looping.
  EXPECT_EQ(Regex("x*").findAll("a😀x"), (std::vector<Span>{{0, 0}, {1, 1}, {5, 6}, {6, 6}}));
  EXPECT_EQ(Regex("x").findAll("😀x"), (std::vector<Span>{{4, 5}}));
}

TEST(TextServices, PersonalNumberRunsDoNotTouchOtherDigits) {
  Regex personal(R"((?<!\d[\s-]?)\d(?:[\s-]?\d){12}(?![\s-]?\d))");
  EXPECT_EQ(personal.findAll("EMŠO 0101990 500006 ok").size(), 1u);
  EXPECT_TRUE(personal.findAll("01019905000061").empty());   // 14 digits
  EXPECT_TRUE(personal.findAll("1 0101990500006").empty());  // a digit one space before
}

}  // namespace
}  // namespace sarn::unicode

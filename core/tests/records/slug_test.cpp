/*
 * Checks the path from free text to a slug. normalizeText folds case, accents and white space so
 * that texts can be compared, slugify reduces text to lower-case words joined by hyphens, and
 * uniqueSlug adds a number when the result is already taken in the slug space of the type.
 */
#include <gtest/gtest.h>

#include "records/slug.h"

namespace sarn {
namespace {

// Letters such as Đ, Ł and ø don't decompose into a base letter and a mark in Unicode, so
// stripping marks is not enough for them. ß grows into two letters.
TEST(NormalizeText, FoldsForComparison) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"  Hello   World \t\n", "hello world"},
      {"Čevapčiči", "cevapcici"},
      {"Đurđa", "durda"},
      {"Łukasz ŁÓDŹ", "lukasz lodz"},
      {"Straße", "strasse"},
      {"Søren ØSTER", "soren oster"},
      {"Crème\xc2\xa0" "brûlée", "creme brulee"},          // no-break space is white space
      {"e\xcc\x81" "e\xcc\x88", "ee"},                       // combining marks already apart
      {"\xef\xbb\xbf" "x\xe2\x80\x83y", "x y"},              // BOM and em space
      {"ΟΔΟΣ", "οδος"},                                      // final sigma handled by lower-casing
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalizeText(c.in), c.out);
  }
}

TEST(Slugify, MakesUrlFriendlyNames) {
  struct Case { std::string in; int max; std::string out; };
  // Seven words of nine letters. The first six with their five separators take 59 characters, so
  // the sixtieth is a hyphen.
  const std::string seventy = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi";
  // The hyphen left at the end by a cut is removed afterwards, so a result can be shorter than the
  // limit: abcd-efgh cut at 5 is "abcd-" and ends as "abcd". When nothing remains, including for a
  // limit of zero or less, the result is "untitled".
  const Case cases[] = {
      {"Đurđa & Łukasz", 60, "durda-lukasz"},
      {"***", 60, "untitled"},
      {"", 60, "untitled"},
      {"  --Hello, World!--  ", 60, "hello-world"},
      {"Ana&Bor", 60, "ana-bor"},
      {"Q3 report 2026", 60, "q3-report-2026"},
      {"日本語", 60, "untitled"},
      // Cut at 60 lands just after a separator: the trailing "-" goes.
      {seventy, 60, "abcdefghi-abcdefghi-abcdefghi-abcdefghi-abcdefghi-abcdefghi"},
      {"abcd efgh", 5, "abcd"},
      {"abcdef", 0, "untitled"},
      {"abcdef", -3, "untitled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string s = slugify(c.in, c.max);
    EXPECT_EQ(s, c.out);
  }
  const std::string longSlug = slugify(std::string(70, 'a'));
  EXPECT_EQ(longSlug.size(), 60u);
}

Json page(const std::string& id, const std::string& type, const std::string& slug) {
  return Json{{"id", id}, {"type", type}, {"slug", slug}, {"title", slug}};
}

// Numbering starts at 2 and goes on until a free slug is found: ana-novak and ana-novak-2 are
// taken, so the next is ana-novak-3. The last argument is the id of the record being named, whose
// own slugs don't count against it; an empty id excludes nobody.
TEST(UniqueSlug, CountsTheWholeSlugSpace) {
  Json note = Json{{"id", "item:n1"}, {"type", "item"}, {"slug", "own"}, {"title", "Own"},
                   {"body", {{"folder", "folder:notes-inbox"}, {"slug", "standup"}}}};
  StatePtr s = makeState({page("person:ana", "person", "ana-novak"), page("person:ana2", "person", "ana-novak-2"),
                          page("project:p", "project", "site"), note},
                         {}, 0);
  // People and organisations share one space.
  EXPECT_EQ(uniqueSlug(*s, "org", "ana-novak", ""), "ana-novak-3");
  EXPECT_EQ(uniqueSlug(*s, "person", "ana-novak", "person:ana"), "ana-novak");
  // Other types are spaces of their own.
  EXPECT_EQ(uniqueSlug(*s, "topic", "ana-novak", ""), "ana-novak");
  EXPECT_EQ(uniqueSlug(*s, "project", "site", ""), "site-2");
  // Note slugs of items are taken too, as are their record slugs.
  EXPECT_EQ(uniqueSlug(*s, "item", "standup", ""), "standup-2");
  EXPECT_EQ(uniqueSlug(*s, "item", "own", ""), "own-2");
  EXPECT_EQ(uniqueSlug(*s, "item", "standup", "item:n1"), "standup");
  EXPECT_EQ(uniqueSlug(*s, "note", "", ""), "untitled");
}

}  // namespace
}  // namespace sarn

/*
 * Checks the readers that turn typed phrases into structured entries, from single words up to
 * whole lines. amountToken and dayAtToken look at one position and report how many words they
 * used, parseHoursText reads an hours line, and parseCapture returns a title with the people,
 * dates, chips and suggestion found in it. The tests pass a fixed today, so results do not move
 * with the real clock. The fixture supplies a small set of records for tags and handles, and a few
 * cases leave it out to show what stays unresolved.
 */
#include "text/quickadd.h"

#include <gtest/gtest.h>

namespace sarn {
namespace {

// Breaks on plain spaces only. A run of spaces yields no empty words, so an index in the day table
// counts real words.
std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

TEST(AmountToken, Table) {
  struct Case {
    const char* token;
    // The word after the token, which may hold the unit: "2" followed by "ur" uses two words,
    // while "2" alone is refused because nothing says what it counts.
    std::optional<std::string_view> next;
    std::optional<double> min;
    int used;
  } cases[] = {
      {"2h", {}, 120, 1},      {"1,5H", {}, 90, 1},     {"45m", {}, 45, 1},
      {"10min", {}, 10, 1},    {"2d", {}, 2880, 1},     {"1.5", "hours", 90, 2},
      {"2", "ur", 120, 2},     {"3", "Days", 4320, 2},  {"15", "mins", 15, 2},
      {"0.3", "m", 0, 2},      {"2", "hrs", {}, 0},     {"2", {}, {}, 0},
      {"2x", {}, {}, 0},       {"2hours", {}, {}, 0},   {"h", {}, {}, 0},
      {"2.h", {}, {}, 0},
  };
  for (const auto& c : cases) {
    auto got = amountToken(c.token, c.next);
    // This has to be an ASSERT: it ends the test on a mismatch, so the dereference of c.min below
    // only happens when both sides hold a value.
    ASSERT_EQ(got.has_value(), c.min.has_value()) << c.token;
    if (got) {
      EXPECT_EQ(got->min, *c.min) << c.token;
      EXPECT_EQ(got->used, c.used) << c.token;
    }
  }
}

// The digit forms hinge on their dots. "19.10." is a date and "19.10" is not, since it could be a
// decimal number. In "19. 10. 2027" the year is read and three words are used, but in "19. 10
// 2027" the month has no dot, so only two words are taken and the year stays this one.
TEST(DayAtToken, Table) {
  const char* today = "2026-10-19";  // a Monday
  struct Case {
    const char* words;
    // Position of the first word to try; an index past the last word gives no result.
    std::size_t index;
    std::optional<std::string> day;
    int used;
  } cases[] = {
      {"today", 0, "2026-10-19", 1},
      {"x Jutri", 1, "2026-10-20", 1},
      {"fri", 0, "2026-10-23", 1},
      {"sreda", 0, "2026-10-21", 1},
      {"+3d", 0, "2026-10-22", 1},
      {"+2w", 0, "2026-11-02", 1},
      {"next week", 0, "2026-10-26", 2},
      {"next Week later", 0, "2026-10-26", 2},
      {"19.10.", 0, "2026-10-19", 1},
      {"1.1.2027", 0, "2027-01-01", 1},
      {"19. 10", 0, "2026-10-19", 2},
      {"19. 10. 2027", 0, "2027-10-19", 3},
      {"19. 10 2027", 0, "2026-10-19", 2},
      {"2026-12-01", 0, "2026-12-01", 1},
      {"2026-02-30", 0, {}, 0},
      {"31.2.", 0, {}, 0},
      {"yesterday", 0, {}, 0},  // not a day phrase here
      {"tmr", 0, {}, 0},
      {"next", 0, {}, 0},
      {"19.10", 0, {}, 0},
      {"today", 3, {}, 0},
  };
  for (const auto& c : cases) {
    auto got = dayAtToken(split(c.words), c.index, today);
    ASSERT_EQ(got.has_value(), c.day.has_value()) << c.words;
    if (got) {
      EXPECT_EQ(got->day, *c.day) << c.words;
      EXPECT_EQ(got->used, c.used) << c.words;
    }
  }
}

// The amount has to come first and only the first one counts, so "call 3h" stays in the
// description. A date can stand before or after the description, and without one the entry falls
// on today. When only an amount and a date are given, the description becomes "Work".
TEST(ParseHoursText, Table) {
  const char* today = "2026-10-25";  // a Sunday
  struct Case {
    const char* text;
    std::optional<double> hours;
    const char* desc;
    const char* date;
    std::optional<std::string> dateTo;
  } cases[] = {
      {"2h review call 19. 10.", 2, "review call", "2026-10-19", {}},
      {"1,5 h meeting", 1.5, "meeting", "2026-10-25", {}},
      {"3h 19.-21. 10. workshop", 3, "workshop", "2026-10-19", "2026-10-21"},
      {"3h workshop 19–21.10.", 3, "workshop", "2026-10-19", "2026-10-21"},
      {"2 h review", 2, "review", "2026-10-25", {}},
      {"2 Hours review", 2, "review", "2026-10-25", {}},
      {"2 ur pregled", 2, "pregled", "2026-10-25", {}},
      {"2h", 2, "Work", "2026-10-25", {}},
      {"2h fri", 2, "Work", "2026-10-30", {}},  // a weekday is the coming one
      {"2h 26. 10.", 2, "Work", "2025-10-26", {}},  // a digit date after today goes back a year
      {"2h 26.10.", 2, "Work", "2025-10-26", {}},
      {"2h 24.10.", 2, "Work", "2026-10-24", {}},
      {"2h 2026-10-20 x", 2, "x", "2026-10-20", {}},
      {"2h jutri", 2, "Work", "2026-10-26", {}},
      {"1.5H call 3h", 1.5, "call 3h", "2026-10-25", {}},
      {"2h  a   b ", 2, "a b", "2026-10-25", {}},
      {"2h 19.-31. 11.", 2, "19.-31. 11.", "2026-10-25", {}},  // 31 November: no range
      {"review call", {}, "", "", {}},
      {"2 hrs review", {}, "", "", {}},
      {"0h nothing", {}, "", "", {}},
      {"", {}, "", "", {}},
  };
  for (const auto& c : cases) {
    auto got = parseHoursText(c.text, today);
    ASSERT_EQ(got.has_value(), c.hours.has_value()) << c.text;
    // Refused lines have no fields to compare; their description and date cells are only fillers.
    if (!got) continue;
    EXPECT_EQ(got->hours, *c.hours) << c.text;
    EXPECT_EQ(got->desc, c.desc) << c.text;
    EXPECT_EQ(got->date, c.date) << c.text;
    EXPECT_EQ(got->dateTo, c.dateTo) << c.text;
  }
}

// Read in 2028, 29 February lies after 10 January, so the rule for future digit dates lowers the
// year by one. Only the year changes, which leaves a day that 2027 does not have.
TEST(ParseHoursText, FebruaryTwentyNinthGoesBackOnlyInItsDigits) {
  auto got = parseHoursText("1h 29.2.", "2028-01-10");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->date, "2027-02-29");  // refused later as a bad date, never moved silently
}

// Builds a record with the common fields first and then lays the given ones over them. A caller
// can therefore replace a default, as the archived person and the later-created duplicates do.
Json record(const char* id, const char* type, Json fields) {
  Json r = Json::object();
  r["id"] = id;
  r["type"] = type;
  r["archived"] = nullptr;
  r["created"] = "2026-10-01T00:00:00";
  for (auto& [k, v] : fields.items()) r[k] = v;
  return r;
}

// Inside this fixture the name Capture means the fixture itself, so the parsed type has to be
// written sarn::Capture. The records include deliberate clashes: two people whose handles differ
// only in case, two projects tagged acme in different case, and an archived person.
class Capture : public ::testing::Test {
 protected:
  StatePtr state = makeState(
      {
          record("person:me", "person", {{"title", "Me"}, {"handle", "me"}, {"isYou", true}}),
          record("person:bk", "person", {{"title", "Bookkeeper"}, {"handle", "bookkeeper"}}),
          record("person:ana", "person", {{"title", "Ana Novak"}, {"handle", "ana"}}),
          record("person:ana2", "person",
                 {{"title", "Ana Kos"}, {"handle", "ANA"}, {"created", "2026-10-02T00:00:00"}}),
          record("person:zala", "person", {{"title", "Žala Horvat"}, {"handle", "zh"}}),
          record("person:old", "person",
                 {{"title", "Marko Old"}, {"handle", "marko"}, {"archived", "2026-01-01"}}),
          record("org:acme-inc", "org", {{"title", "Acme Inc"}, {"handle", "acmeinc"}}),
          record("project:acme", "project", {{"title", "Acme"}, {"tag", "acme"}}),
          record("place:home", "place", {{"title", "Home"}, {"tag", "home"}}),
          record("project:acme-old", "project",
                 {{"title", "Acme old"}, {"tag", "Acme"}, {"created", "2026-10-05T00:00:00"}}),
      },
      {}, 1);
  std::string today = "2026-10-19";  // a Monday

  // With withState false the parser gets a null state, which is how the tests show a line read
  // without any records.
  sarn::Capture parse(std::string_view text, bool withState = true) {
    return parseCapture(text, CaptureContext{today, withState ? state.get() : nullptr});
  }
};

// The day, time, duration and tag are cut from the title once understood, but the mention stays
// because it is part of the sentence.
TEST_F(Capture, TodoWithEveryPart) {
  auto c = parse("Call @bookkeeper tomorrow 14:00 for 45m #acme");
  EXPECT_EQ(c.kind, "todo");
  EXPECT_EQ(c.title, "Call @bookkeeper");
  EXPECT_EQ(c.day, "2026-10-20");
  EXPECT_EQ(c.time, "14:00");
  EXPECT_EQ(c.duration, 45);
  EXPECT_EQ(c.context, "project:acme");  // the earlier of two projects tagged acme
  EXPECT_EQ(c.people, std::vector<std::string>{"person:bk"});
  // Comparing the full text also fixes the key order and the spans. The end position is exclusive:
  // "@bookkeeper" is 11 units long and runs from 5 to 16. The duration chip covers "for" as well,
  // so that word leaves the title too. Only chips tied to a record carry an id.
  EXPECT_EQ(stringify(c.toJson()),
            R"({"kind":"todo","title":"Call @bookkeeper","people":["person:bk"],"chips":[)"
            R"({"kind":"person","start":5,"end":16,"raw":"@bookkeeper","value":"bookkeeper","id":"person:bk"},)"
            R"({"kind":"day","start":17,"end":25,"raw":"tomorrow","value":"2026-10-20"},)"
            R"({"kind":"time","start":26,"end":31,"raw":"14:00","value":"14:00"},)"
            R"({"kind":"duration","start":32,"end":39,"raw":"for 45m","value":45},)"
            R"({"kind":"context","start":40,"end":45,"raw":"#acme","value":"acme","id":"project:acme"}],)"
            R"("context":"project:acme","day":"2026-10-20","time":"14:00","duration":45})");
}

// After the note prefix, tags and day words are ordinary text, so no context or day is set.
// Mentions are still linked, which leaves one chip.
TEST_F(Capture, NoteKeepsTagsInTheTitle) {
  auto c = parse("  Note : idea #acme @ana tomorrow");
  EXPECT_EQ(c.kind, "note");
  EXPECT_EQ(c.title, "idea #acme @ana tomorrow");
  EXPECT_EQ(c.context, std::nullopt);
  EXPECT_EQ(c.day, std::nullopt);
  EXPECT_EQ(c.people, std::vector<std::string>{"person:ana"});
  ASSERT_EQ(c.chips.size(), 1u);
  EXPECT_EQ(c.chips[0].start, 20u);  // counted from the start of the whole input
}

TEST_F(Capture, Tags) {
  auto c = parse("Plan #Acme, #home #nope #1x");
  EXPECT_EQ(c.context, "project:acme");
  EXPECT_EQ(c.title, "Plan #home #nope #1x");  // a second known tag stays in the title
  ASSERT_EQ(c.chips.size(), 2u);
  EXPECT_EQ(c.chips[0].kind, ChipKind::Context);
  // The chip covers the comma typed after the tag, so removing it leaves no stray punctuation in
  // the title.
  EXPECT_EQ(c.chips[0].raw, "#Acme,");
  EXPECT_EQ(c.chips[1].kind, ChipKind::UnknownTag);
  EXPECT_EQ(c.chips[1].value, "nope");
  auto without = parse("Plan #acme", false);
  EXPECT_EQ(without.context, std::nullopt);
  // With no records the tag cannot be matched to a project, so it is left in the title.
  EXPECT_EQ(without.title, "Plan #acme");
}

TEST_F(Capture, Mentions) {
  auto c = parse("@ana, @Ana and @acmeinc and @nobody");
  // "@Ana" names the person already linked by "@ana", so the list holds that id once.
  // Organisations are linked through the same list.
  EXPECT_EQ(c.people, (std::vector<std::string>{"person:ana", "org:acme-inc"}));
  EXPECT_EQ(c.title, "@ana, @Ana and @acmeinc and @nobody");
  ASSERT_EQ(c.chips.size(), 3u);
  EXPECT_EQ(c.chips[0].raw, "@ana");
}

// A clock time gives a fixed moment in at, while an amount gives a negative offset in minutes, so
// 1d becomes -1440. The two are exclusive in these cases. A fixed moment takes its day from
// elsewhere in the line, before or after the reminder, and from today when no day is named.
TEST_F(Capture, Reminders) {
  struct Case {
    const char* text;
    std::optional<std::string> at;
    std::optional<std::int64_t> offset;
    const char* title;
    const char* chip;
  } cases[] = {
      {"Pay rent remind at 9:30 fri", "2026-10-23T09:30", {}, "Pay rent", "remind at 9:30"},
      {"Pay rent fri remind 9.30", "2026-10-23T09:30", {}, "Pay rent", "remind 9.30"},
      {"Pay rent opomni ob 18:00", "2026-10-19T18:00", {}, "Pay rent", "opomni ob 18:00"},
      {"Call 14:00 remind 15 min before", {}, -15, "Call", "remind 15 min before"},
      {"Klic ⏰ 1h prej", {}, -60, "Klic", "⏰ 1h prej"},
      {"Call remind 1d", {}, -1440, "Call", "remind 1d"},
  };
  for (const auto& c : cases) {
    auto got = parse(c.text);
    ASSERT_TRUE(got.reminder) << c.text;
    EXPECT_EQ(got.reminder->at, c.at) << c.text;
    EXPECT_EQ(got.reminder->offset, c.offset) << c.text;
    EXPECT_EQ(got.title, c.title) << c.text;
    bool found = false;
    for (const Chip& chip : got.chips)
      if (chip.kind == ChipKind::Reminder) found = chip.raw == c.chip;
    EXPECT_TRUE(found) << c.text;
  }
  auto plain = parse("remind me");
  EXPECT_FALSE(plain.reminder);
  EXPECT_EQ(plain.title, "remind me");
  // 25:00 is no clock time, so the phrase sets no reminder.
  EXPECT_FALSE(parse("remind 25:00").reminder);
}

TEST_F(Capture, DeadlineRepeatAndDay) {
  auto c = parse("Report due 31. 10. every month");
  EXPECT_EQ(c.deadline, "2026-10-31");
  EXPECT_EQ(c.repeat, "monthly");
  EXPECT_EQ(c.title, "Report");
  auto s = parse("Poročilo rok petek vsak teden za 2 uri");
  EXPECT_EQ(s.deadline, "2026-10-23");
  EXPECT_EQ(s.repeat, "weekly");
  EXPECT_EQ(s.duration, std::nullopt);  // "uri" is not a unit
  EXPECT_EQ(s.title, "Poročilo za 2 uri");
  auto d = parse("Gym next week 7:00 7:30 fri");
  EXPECT_EQ(d.day, "2026-10-26");  // only the first day phrase counts
  EXPECT_EQ(d.time, "07:00");
  EXPECT_EQ(d.duration, 30);
  // A second clock time and a second day phrase are not consumed; they stay in the title.
  EXPECT_EQ(d.title, "Gym 7:30 fri");
  auto t = parse("Standup 9:15 .");
  // A time without a day is placed on today.
  EXPECT_EQ(t.day, today);
  // Cutting out the time leaves a space before the full stop, which is closed up.
  EXPECT_EQ(t.title, "Standup.");
  EXPECT_EQ(parse("every").title, "every");
  EXPECT_EQ(parse("Run every decade").repeat, std::nullopt);
}

// A plain word that matches one person's name is offered as a link; the line itself is not
// changed. The word is found by name, but the inserted text is the handle, so "Žala" offers "@zh".
TEST_F(Capture, Suggestion) {
  auto c = parse("Lunch with Žala tomorrow");
  ASSERT_TRUE(c.suggestion);
  EXPECT_EQ(c.suggestion->id, "person:zala");
  EXPECT_EQ(c.suggestion->label, "Link @Žala?");
  EXPECT_EQ(c.suggestion->word, "Žala");
  EXPECT_EQ(c.suggestion->start, 11u);
  // Ž takes two bytes in UTF-8 but counts as one position here, so the four-letter word ends at
  // 15.
  EXPECT_EQ(c.suggestion->end, 15u);
  EXPECT_EQ(c.suggestion->insert, "@zh");
  EXPECT_EQ(parse("Pay bookkeeper!").suggestion->word, "bookkeeper");
  // Two people are called Ana; Marko is archived; "me" is the owner; linked people are skipped.
  EXPECT_FALSE(parse("Lunch with Ana").suggestion);
  EXPECT_FALSE(parse("Lunch with Marko").suggestion);
  EXPECT_FALSE(parse("Lunch with Me").suggestion);
  EXPECT_FALSE(parse("Pay @bookkeeper bookkeeper").suggestion);
  EXPECT_FALSE(parse("note: zala").suggestion);
  EXPECT_FALSE(parse("zala", false).suggestion);
}

TEST_F(Capture, PositionsCountUtf16Units) {
  auto c = parse("😀 Call @ana 10:00");
  ASSERT_EQ(c.chips.size(), 2u);
  // The emoji fills units 0 and 1, so "@ana" starts at 8. Counting code points would give 7 and
  // counting bytes 10.
  EXPECT_EQ(c.chips[0].start, 8u);
  EXPECT_EQ(c.chips[0].end, 12u);
  EXPECT_EQ(c.chips[1].start, 13u);
}

}  // namespace
}  // namespace sarn

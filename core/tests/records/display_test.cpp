/*
 * Checks what a record looks like to the user and what may be done with it: its title, its short
 * name, the hash route that opens it and the reason it can't be deleted. Tables of JSON text are
 * parsed row by row and passed by pointer, so the record under test need not be part of the state.
 * The fixture's state serves lookups that go beyond the record, such as the project a folder is
 * bound to. The null-pointer checks after the tables matter as much as the rows, because these
 * functions accept a missing record and answer with a fixed value.
 */
#include <gtest/gtest.h>

#include "records/display.h"

namespace sarn {
namespace {

Json rec(const char* text) { return parseJson(text); }

class Display : public ::testing::Test {
 protected:
  // The folders differ in what ties them down: bound to a live project, bound to an id without a
  // record, locked with a known role, locked with an unknown role, and free. The rows of
  // DeletableReasons repeat these ids, so keep the two in step. folder:site names a parent that
  // has no record here, so it is no use for walking up a tree.
  StatePtr state = makeState(
      {
          rec(R"({"id":"project:site","type":"project","slug":"site","title":"Web site","folder":"folder:wiki-projects"})"),
          rec(R"({"id":"folder:site","type":"folder","slug":"site","title":"Web site","tree":"notes","parent":"folder:projects","dir":"web-site","locked":false,"bind":"project:site"})"),
          rec(R"({"id":"folder:gone","type":"folder","slug":"gone","title":"Gone","tree":"notes","parent":null,"dir":"gone","locked":false,"bind":"project:nothing"})"),
          rec(R"({"id":"folder:notes-daily","type":"folder","slug":"notes-daily","title":"Daily","tree":"notes","parent":null,"dir":"daily","locked":true,"role":"daily"})"),
          rec(R"({"id":"folder:odd","type":"folder","slug":"odd","title":"Odd","tree":"wiki","parent":null,"dir":"odd","locked":true,"role":"unknown"})"),
          rec(R"({"id":"folder:plain","type":"folder","slug":"plain","title":"Plain","tree":"wiki","parent":null,"dir":"plain","locked":false})"),
      },
      {}, 0);
};

TEST_F(Display, DisplayTitleFallsBackToTheTypeRuleThenTheSlug) {
  struct Case { const char* record; const char* title; };
  const Case cases[] = {
      {R"({"id":"project:a","type":"project","slug":"a","title":"Alpha"})", "Alpha"},
      {R"({"id":"timeentry:x","type":"timeentry","slug":"x-slug","title":null})", "x-slug"},
      {R"({"id":"todo:t","type":"todo","slug":"t","title":null,"text":"Buy milk"})", "Buy milk"},
      {R"({"id":"proposal:p","type":"proposal","slug":"p","title":"","summary":"Rename two pages"})", "Rename two pages"},
      {R"({"id":"mark:m","type":"mark","slug":"m","title":null,"rowKey":"row-7"})", "row-7"},
      {R"({"id":"settings:main","type":"settings","slug":"main","title":null})", "Settings"},
      {R"({"id":"todo:u","type":"todo","slug":"u","title":null,"text":""})", "u"},
      {R"({"id":"widget:w","type":"widget","slug":"w","title":null})", "w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const Json r = rec(c.record);
    EXPECT_EQ(displayTitle(&r, *state, "2026-12-15"), c.title);
  }
  // A missing record still gets a word to show, unlike shortName, which answers null with an empty
  // string.
  EXPECT_EQ(displayTitle(nullptr, *state, "2026-12-15"), "Deleted");
}

// A person's title is cut at the first white space after trimming, so "  Ana   Novak " gives
// "Ana". An ampersand or the word family, in any letter case, marks a group and keeps the title
// whole. An org prefers its short field unless that is empty, and a null title yields an empty
// string rather than an error.
TEST(ShortName, PeopleByFirstNameUnlessGroupedOrSingle) {
  struct Case { const char* record; const char* name; };
  const Case cases[] = {
      {R"({"type":"person","title":"Ana Novak"})", "Ana"},
      {R"({"type":"person","title":"Ana & Bor"})", "Ana & Bor"},
      {R"({"type":"person","title":"Novak family"})", "Novak family"},
      {R"({"type":"person","title":"The FAMILY Novak"})", "The FAMILY Novak"},
      {R"({"type":"person","title":"Ana"})", "Ana"},
      {R"({"type":"person","title":"  Ana   Novak "})", "Ana"},
      {R"({"type":"org","title":"Acme Industries d.o.o.","short":"Acme"})", "Acme"},
      {R"({"type":"org","title":"Acme Industries","short":""})", "Acme Industries"},
      {R"({"type":"project","title":"Web site"})", "Web site"},
      {R"({"type":"timeentry","title":null})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const Json r = rec(c.record);
    EXPECT_EQ(shortName(&r), c.name);
  }
  EXPECT_EQ(shortName(nullptr), "");
}

TEST_F(Display, RoutesByType) {
  struct Case { const char* record; const char* route; };
  const Case cases[] = {
      {R"({"id":"item:n","type":"item","slug":"n","body":{"folder":"folder:notes-inbox","slug":"standup"},"task":{"status":"todo"}})", "#/notes/standup"},
      {R"({"id":"item:n2","type":"item","slug":"own","body":{"folder":"folder:notes-inbox"}})", "#/notes/own"},
      {R"({"id":"item:t","type":"item","slug":"t","task":{"status":"todo"},"time":{"start":"2026-10-19T09:00"}})", "#/todos/t"},
      {R"({"id":"item:e","type":"item","slug":"e","time":{"start":"2026-10-19T09:00:00"}})", "#/calendar/day/2026-10-19?sheet=event/e"},
      {R"({"id":"item:r","type":"item","slug":"r","reminders":[{"key":"k"}]})", "#/inbox"},
      {R"({"id":"folder:site","type":"folder","slug":"site","tree":"notes"})", "#/notes/f/site"},
      {R"({"id":"proposal:p1","type":"proposal","slug":"p1"})", "#/inbox?sheet=approve/p1"},
      {R"({"id":"mark:m","type":"mark","slug":"m"})", "#/inbox"},
      {R"({"id":"settings:main","type":"settings","slug":"main"})", "#/settings"},
      {R"({"id":"todo:abc","type":"todo","slug":"x"})", "#/todos/abc"},
      {R"({"id":"event:e1","type":"event","slug":"x","start":"2026-03-14T10:00"})", "#/calendar/day/2026-03-14?sheet=event/e1"},
      {R"({"id":"note:2026-10-19","type":"note","slug":"daily"})", "#/notes/daily"},
      {R"({"id":"topic:t","type":"topic","slug":"tax"})", "#/wiki/tax"},
      {R"({"id":"person:me","type":"person","slug":"me"})", "#/people/me"},
      {R"({"id":"org:o","type":"org","slug":"acme"})", "#/people/acme"},
      {R"({"id":"project:p","type":"project","slug":"site"})", "#/projects/site"},
      {R"({"id":"place:h","type":"place","slug":"home"})", "#/places/home"},
      {R"({"id":"timeentry:6f1c","type":"timeentry","slug":"x"})", "#/time?sheet=timeentry&id=6f1c"},
      {R"({"id":"invoice:1","type":"invoice","slug":"x"})", "#/inbox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const Json r = rec(c.record);
    EXPECT_EQ(routeOf(&r, *state), c.route);
  }
  EXPECT_EQ(routeOf(nullptr, *state), "#/inbox");
}

// An empty optional means the record may be deleted; a string is the sentence that explains the
// refusal.
TEST_F(Display, DeletableReasons) {
  const std::string outside = "Events from Google Calendar are changed there.";
  struct Case { const char* record; std::optional<std::string> reason; };
  // Items keep their source inside time, event records at the top level, and both places are read.
  // When an item with an outside time also has a task, a second sentence says that part can go by
  // itself. A locked folder is refused whatever its role, and the role merely picks the wording.
  // An unlocked folder is refused when its bind leads to a live project, whose title goes into the
  // message; folder:gone points at nothing and is free.
  const Case cases[] = {
      {R"({"type":"item","time":{"start":"2026-10-19T09:00","source":"google"}})", outside},
      {R"({"type":"item","time":{"start":"2026-10-19T09:00","source":"ical"},"task":{"status":"todo"}})",
       outside + " Remove the todo or the note on its own."},
      {R"({"type":"item","time":{"start":"2026-10-19T09:00","source":"orra"},"task":{"status":"todo"}})", std::nullopt},
      {R"({"type":"item","task":{"status":"todo"}})", std::nullopt},
      {R"({"type":"event","source":"google"})", outside},
      {R"({"type":"event","source":"orra"})", std::nullopt},
      {R"({"type":"person","isYou":true})", "This is you. It can't be deleted."},
      {R"({"type":"person"})", std::nullopt},
      {R"({"type":"settings"})", "Settings can't be deleted."},
      {R"({"id":"folder:notes-daily","type":"folder","locked":true,"role":"daily"})", "Daily notes live here."},
      {R"({"id":"folder:odd","type":"folder","locked":true,"role":"unknown"})", "This folder is locked."},
      {R"({"id":"folder:x","type":"folder","locked":true})", "This folder is locked."},
      {R"({"id":"folder:site","type":"folder","locked":false,"bind":"project:site"})",
       "Belongs to Web site. Delete the project instead."},
      {R"({"id":"folder:gone","type":"folder","locked":false,"bind":"project:nothing"})", std::nullopt},
      {R"({"id":"folder:plain","type":"folder","locked":false})", std::nullopt},
      {R"({"type":"timeentry"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const Json r = rec(c.record);
    EXPECT_EQ(deletableReason(&r, *state), c.reason);
  }
  EXPECT_EQ(deletableReason(nullptr, *state), std::nullopt);
}

}  // namespace
}  // namespace sarn

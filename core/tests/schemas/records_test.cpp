/*
 * Checks the validation of whole records, one message text per case. Small builders make a record
 * that passes, and each failing row edits one to break a rule, so the expected text shows which
 * path and message that rule gives. The rows are functions that build their record when the loop
 * calls them, and the empty text stands for a record that passes. A second test lays short JSON
 * texts over a common base, so that further types are shown to have a schema that accepts them.
 */
#include <gtest/gtest.h>

#include "../vault/fixtures.h"
#include "schemas/records.h"

namespace sarn {
namespace {

using namespace sarn::testing;

// Turns the optional message into plain text, with "" for a valid record, so that the tables can
// compare strings.
std::string reason(const Json& rec) { return validateRecord(rec).value_or(""); }

// Adds to the common base what a person needs in order to pass, so that a case can break one thing
// at a time.
Json person() {
  Json p = baseRecord("person:ana", "person", "Ana Novak");
  p["folder"] = "folder:wiki-people";
  p["handle"] = "ana";
  p["tags"] = Json::array();
  return p;
}

// The amounts agree with each other: 2.5 hours at 6000 give 15000, the amount of the single
// payment. Fields without a value are present as null rather than left out.
Json invoice() {
  Json i = baseRecord("invoice:1", "invoice");
  i["number"] = 12;
  i["year"] = 2026;
  i["status"] = "issued";
  i["issueDate"] = "2026-10-01";
  i["dueDate"] = "2026-10-08";
  i["lines"] = Json::parse(R"([{"desc":"Design","sub":"","qty":2.5,"unit":"h","price":6000}])");
  i["category"] = "Design & consulting";
  i["billTo"] = nullptr;
  i["printedParty"] = nullptr;
  i["payments"] = Json::parse(R"([{"id":"p1","date":null,"amount":15000}])");
  i["reminded"] = nullptr;
  return i;
}

// Quantity and rate are decimal strings, not JSON numbers. The qty case in the table shows that a
// decimal comma is refused.
Json txn() {
  Json t = baseRecord("txn:1", "txn");
  t["date"] = "2026-03-02";
  t["kind"] = "buy";
  t["qty"] = "10";
  t["ccy"] = "EUR";
  t["fx"] = "1";
  t["account"] = "Broker";
  t["source"] = "manual";
  return t;
}

struct Case {
  const char* name;
  // Called when the row is tested, so no case sees the edits of another.
  std::function<Json()> record;
  const char* reason;  // "" when it passes
};

// Joins a builder and an edit into one function that makes a fresh record and changes it before
// returning it. The builder has to be a plain function without arguments, because it is taken as a
// function pointer.
template <typename Edit>
std::function<Json()> from(Json (*make)(), Edit edit) {
  // Both are captured by value, since the returned function is called long after this one has
  // returned.
  return [make, edit] {
    Json r = make();
    edit(r);
    return r;
  };
}

// The fixtures take a key, while the from helper needs a function without arguments, so these
// wrappers fix the key.
Json entry() { return timeEntry("a"); }
Json proj() { return project("p"); }
Json item() { return taskItem("a"); }

// A reason is the path of the value, a colon and the message; list positions are part of the path,
// as in lines.0.qty. The type is judged before the fields, so an unknown type gives a message
// without a path. Some rows pass on purpose and mark the edge of a rule: 5500.0 counts as a whole
// number, and a time entry may hold fields its schema does not name.
const Case kCases[] = {
    {"not an object", [] { return Json::array(); }, "Expected object, received array"},
    {"unknown type", [] { return baseRecord("widget:a", "widget"); }, "unknown type widget"},
    {"type missing", from(proj, [](Json& r) { r.erase("type"); }), "unknown type undefined"},
    // common fields
    {"slug empty", from(proj, [](Json& r) { r["slug"] = ""; }), "slug: Must not be empty"},
    {"identifier with a space", from(proj, [](Json& r) { r["id"] = "project:a b"; }), "id: Invalid identifier"},
    {"created with an offset", from(proj, [](Json& r) { r["created"] = "2026-10-19T09:00:00Z"; }),
     "created: Invalid date-time"},
    {"created without seconds", from(proj, [](Json& r) { r["created"] = "2026-10-19T09:00"; }), ""},
    {"title of 301 characters", from(proj, [](Json& r) { r["title"] = std::string(301, 'x'); }),
     "title: Must be at most 300 characters"},
    {"title counted in UTF-16 units", from(proj, [](Json& r) {
       // Each emoji takes four UTF-8 bytes and two UTF-16 units. The title is therefore 600 bytes
       // long but 300 units, exactly at the limit, while the 301 letters of the row above are one
       // over. Counting bytes would refuse this title.
       std::string t;
       for (int i = 0; i < 150; ++i) t += "\xF0\x9F\x98\x80";  // 150 emoji = 300 units
       r["title"] = t;
     }),
     ""},
    {"aliases missing", from(proj, [](Json& r) { r.erase("aliases"); }), "aliases: Required"},
    {"demo false", from(proj, [](Json& r) { r["demo"] = false; }), "demo: Expected true"},
    {"reminder without key", from(proj, [](Json& r) { r["reminders"] = Json::parse(R"([{"key":""}])"); }),
     "reminders.0.key: Must not be empty"},
    {"page without folder", from(proj, [](Json& r) { r.erase("folder"); }), "folder: Required"},
    // project
    {"project status", from(proj, [](Json& r) { r["status"] = "Open"; }),
     "status: Must be one of Active, Paused, Done"},
    {"project colour", from(proj, [](Json& r) { r["color"] = "pink"; }),
     "color: Must be one of blue, plum, crimson, brown, teal, orange, amber, green, gray"},
    {"project rate in euros", from(proj, [](Json& r) { r["rate"] = 55.5; }), "rate: Expected a whole number"},
    {"project rate written 5500.0", from(proj, [](Json& r) { r["rate"] = 5500.0; }), ""},
    {"project tag", from(proj, [](Json& r) { r["tag"] = "Web"; }),
     "tag: Use lower-case letters, digits and dashes, starting with a letter"},
    // time entry
    {"entry desc with a line break", from(entry, [](Json& r) { r["desc"] = "a\nb"; }), "desc: Must be one line"},
    {"entry minutes", from(entry, [](Json& r) { r["minutes"] = 44641; }), "minutes: Must be at most 44640"},
    {"entry start without offset", from(entry, [](Json& r) { r["start"] = "2026-10-19T09:00:00"; }),
     "start: Expected a time with its offset"},
    {"entry hours of 0", from(entry, [](Json& r) { r["hours"] = 0; }), "hours: Must be more than 0"},
    {"entry legacy pin", from(entry, [](Json& r) {
       // The legacy object is complete apart from the form of its pin, so the path leads to the
       // nested value and not to the object.
       r["legacy"] = Json{{"project", "project:p"}, {"id", "x"}, {"pin", "r:ABC"}};
     }),
     "legacy.pin: Invalid pin"},
    {"entry device", from(entry, [](Json& r) { r["device"] = std::string(81, 'd'); }),
     "device: Must be at most 80 characters"},
    {"entry with fields of its own", from(entry, [](Json& r) { r["dateTo"] = "2026-10-20"; }), ""},
    // item
    {"item title empty", from(item, [](Json& r) { r["title"] = ""; }), "title: Must not be empty"},
    {"item title null", from(item, [](Json& r) { r["title"] = nullptr; }), "title: Expected string, received null"},
    {"item done without stamp", from(item, [](Json& r) { r["task"]["status"] = "done"; }),
     "task.status: status done must match done"},
    {"item stamp without done", from(item, [](Json& r) { r["task"]["done"] = "2026-10-19T10:00:00"; }),
     "task.status: status done must match done"},
    {"item time from elsewhere", from(item, [](Json& r) {
       // Only the source is refused. The times have no seconds and no offset and still pass here,
       // unlike the start of a time entry, which needs its offset.
       r["time"] = Json{{"start", "2026-10-19T10:00"}, {"end", "2026-10-19T11:00"}, {"allDay", false},
                        {"source", "outlook"}, {"location", "Room 4"}};
     }),
     "time.source: Must be one of seed, ical, google, orra"},
    {"item body without folder", from(item, [](Json& r) { r["body"] = Json::object(); }), "body.folder: Required"},
    {"item links", from(item, [](Json& r) { r["links"] = Json{{"aboutAt", -1}}; }),
     "links.aboutAt: Must be at least 0"},
    // person
    {"birthday without a year on 29 February", [] {
       // Without a year there is no leap year to check, so 29 February passes. The next row uses
       // 30 February, which no year has.
       Json p = person();
       p["birthday"] = "--02-29";
       return p;
     }, ""},
    {"birthday on 30 February", [] {
       Json p = person();
       p["birthday"] = "--02-30";
       return p;
     }, "birthday: isn't a date (write 2026-03-14, or --03-14 without the year)"},
    {"two primary emails", [] {
       Json p = person();
       // Each entry is valid by itself. The rule concerns the list as a whole, so the path ends at
       // emails and has no position in it.
       p["emails"] = Json::parse(R"([{"value":"a@x.si","pref":true},{"value":"b@x.si","pref":true}])");
       return p;
     }, "emails: only one entry can be primary"},
    {"relation kind", [] {
       Json p = person();
       p["relations"] = Json::parse(R"([{"name":"Bor","kind":"cousin"}])");
       return p;
     }, "relations.0.kind: Must be one of partner, parent, child, sibling, relative, friend, colleague, manager, "
        "report, introducedBy, introduced, other"},
    // invoice
    {"invoice", invoice, ""},
    {"invoice without lines", from(invoice, [](Json& r) { r["lines"] = Json::array(); }), "lines: Must not be empty"},
    {"invoice quantity as text", from(invoice, [](Json& r) { r["lines"][0]["qty"] = "2"; }),
     "lines.0.qty: Expected number, received string"},
    {"invoice number 0", from(invoice, [](Json& r) { r["number"] = 0; }), "number: Must be more than 0"},
    // txn
    {"txn", txn, ""},
    {"txn account id as label", from(txn, [](Json& r) { r["account"] = "IB U1234567"; }),
     "account: is an account id, not a label (W-INV-2)"},
    {"txn account with a short number", from(txn, [](Json& r) { r["account"] = "U12345 main"; }), ""},
    {"txn account id inside a word", from(txn, [](Json& r) { r["account"] = "XU1234567"; }), ""},
    {"txn decimal", from(txn, [](Json& r) { r["qty"] = "1,5"; }), "qty: Invalid decimal"},
    // at most three issues
    {"four issues", from(proj, [](Json& r) {
       // Four fields are broken, but the message stops after three: slug, aliases and created are
       // reported, and the status is left out. A missing field reads as Required, while a null one
       // reads as the wrong type.
       r.erase("slug");
       r["aliases"] = nullptr;
       r["created"] = 1;
       r["status"] = "Open";
     }),
     "slug: Required; aliases: Expected array, received null; created: Expected string, received number"},
};

TEST(ValidateRecord, ExplainsTheFirstThreeIssues) {
  for (const auto& c : kCases) EXPECT_EQ(reason(c.record()), c.reason) << c.name;
}

TEST(ValidateRecord, EveryTypeHasASchemaThatAcceptsItsShape) {
  // One minimal valid record per remaining type.
  const char* records[] = {
      R"({"type":"note","folder":"folder:notes-inbox","date":"2026-10-19"})",
      R"({"type":"topic","folder":"folder:wiki-topics","sources":["item:a"],"kind":"overview"})",
      R"({"type":"org","folder":"folder:wiki-people-organizations","handle":"acme","kind":"Company"})",
      R"({"type":"place","folder":"folder:wiki-places","tag":"flat","kind":"Home","address":"","color":"teal",)"
      R"("sharedMeters":false,"units":[],"readings":[{"id":"r","unit":"a","date":"2026-01-01","liters":0}],)"
      R"("utilitiesToTenant":true,"monthlyBills":[]})",
      R"({"type":"bill","kind":"Water","place":"place:flat","period":{"to":"2026-01-31"},"amount":null,)"
      R"("status":"unpaid","split":"none","shares":[],"payments":[]})",
      R"({"type":"bill","kind":"Water","place":"place:flat","period":"2026-01","amount":100,)"
      R"("status":"paid","split":"none","shares":[],"payments":[]})",
      R"({"type":"stay","kind":"airbnb","place":"place:flat","guest":"person:me","start":"2026-01-01","end":"2026-01-03"})",
      R"({"type":"todo","text":"Call","done":null,"people":[],"reminder":{"offset":-10},"status":"todo"})",
      R"({"type":"event","start":"2026-01-01T10:00","end":"2026-01-01T11:00","allDay":false,"calendar":"Work",)"
      R"("attendees":[],"source":"google"})",
      R"({"type":"folder","tree":"notes","parent":null,"dir":"x","locked":false})",
      R"({"type":"proposal","source":"agent","summary":"s","ops":[{"op":"page.create"}],"status":"open"})",
      R"({"type":"security","symbol":"VWCE","exchange":"XETRA","isin":"IE00BK5BQT80","ccy":"EUR","kind":"etf",)"
      R"("sleeve":"core","ter":"0.22"})",
      R"({"type":"series","of":"fx:USD","year":2026,"source":"ecb","points":[["2026-01-02","1.0321"]]})",
      R"({"type":"transcript","item":"item:a","engine":"w","lang":"sl","createdAt":"2026-01-01T10:00:00",)"
      R"("corrections":[{"i":0,"text":"x","at":"2026-01-01T10:00:00"}]})",
      R"({"type":"mark","rowKey":"k"})",
  };
  // Bill appears twice because its period may be a month as text or an object with an end date,
  // and its amount may be a number or null.
  for (const char* text : records) {
    Json partial = Json::parse(text);
    // The identifier is made from the type, so a note becomes note:x.
    Json rec = baseRecord(partial["type"].get<std::string>() + ":x", partial["type"]);
    // Fields of the text replace those of the base, which supplies the common fields the text
    // leaves out.
    for (const auto& [k, v] : partial.items()) rec[k] = v;
    EXPECT_EQ(reason(rec), "") << text;
  }
  // Two faults stay below the limit of three, so both are reported, joined by a semicolon. The
  // second path, points.0.1, leads to the value beside the date in the first point. The currency
  // pair fails as an identifier, where fx:USD passed above.
  Json series = baseRecord("series:x", "series");
  series.update(Json::parse(R"({"of":"EUR/USD","year":2026,"source":"ecb","points":[["2026-01-02","1,0"]]})"));
  EXPECT_EQ(reason(series), "of: Invalid identifier; points.0.1: Invalid decimal");
}

}  // namespace
}  // namespace sarn

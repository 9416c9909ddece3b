// The date and money functions as the web layer and the driver call them.
#include <gtest/gtest.h>

#include "bindings/table.h"

namespace sarn {
namespace {

// Returns the whole reply as text, so a test sees whether the value came back under "ok" or
// "error" as well as the value itself.
std::string call(const char* name, const char* args) {
  return stringify(bindings::call(name, parseJson(args)));
}

TEST(TextBindings, NothingIsNullAndFailuresAreErrors) {
  // 2026-10-23 is itself a Friday, so "fri" moves on a full week and never means today.
  EXPECT_EQ(call("parseDate", R"(["fri","2026-10-23"])"), R"({"ok":"2026-10-30"})");
  // The near option lets a digit date resolve to the day just past: 23 October stays in 2026
  // although today is already the 24th.
  EXPECT_EQ(call("parseDate", R"(["23. 10.","2026-10-24",{"near":"2026-10-24"}])"),
            R"({"ok":"2026-10-23"})");
  // Text that cannot be read is an ordinary null result, whereas a refused operation such as the
  // join below returns an error with a code.
  EXPECT_EQ(call("parseDate", R"(["31. 2.","2026-10-24"])"), R"({"ok":null})");
  EXPECT_EQ(call("parseDuration", R"(["1h 30m"])"), R"({"ok":90})");
  EXPECT_EQ(call("parseMoney", R"(["1.234,56 €"])"), R"({"ok":123456})");
  // A number is taken as whole currency units and comes back in cents: 12.5 becomes 1250.
  EXPECT_EQ(call("parseMoney", R"([12.5])"), R"({"ok":1250})");
  EXPECT_EQ(call("parseMoney", R"([true])"), R"({"ok":null})");
  EXPECT_EQ(call("moneyText", R"([250,{"sign":true,"noSymbol":true}])"), R"({"ok":"+2,50"})");
  EXPECT_EQ(call("hoursText", R"([2,true])"), R"({"ok":"2,0 h"})");
  EXPECT_EQ(call("splitLocalAndOffset", R"(["2026-10-19T09:00:00Z"])"),
            R"({"ok":{"local":"2026-10-19T09:00:00","offset":"+00:00"}})");
  EXPECT_EQ(call("joinLocalAndOffset", R"(["2026-10-19T09:00","+14:30"])"),
            R"({"error":{"code":"invalid","message":"Use a UTC offset such as +02:00, from -14:00 to +14:00."}})");
  EXPECT_EQ(call("addDays", R"(["someday",1])"),
            R"({"error":{"code":"invalid","message":"Not a date: someday"}})");
  // With no day the label is just the time.
  EXPECT_EQ(call("relativeDayLabel", R"([null,"09:00","2026-10-19"])"), R"({"ok":"09:00"})");
  EXPECT_EQ(call("parseHoursText", R"(["3h 19.-21. 10. workshop","2026-10-25"])"),
            R"({"ok":{"hours":3,"desc":"workshop","date":"2026-10-19","dateTo":"2026-10-21"}})");
  EXPECT_EQ(call("dayAtToken", R"([["next","week"],0,"2026-10-19"])"),
            R"({"ok":{"day":"2026-10-26","used":2}})");
  EXPECT_EQ(call("amountToken", R"(["1,5","h"])"), R"({"ok":{"min":90,"used":2}})");
  // An argument of the wrong JSON type throws to the caller instead of coming back as an error
  // reply.
  EXPECT_THROW(bindings::call("parseDate", parseJson(R"([1,"2026-10-19"])")),
               bindings::ArgumentError);
}

TEST(TextBindings, CaptureReadsTheVaultDocument) {
  const char* args = R"(["Call @ana fri #web", {"today":"2026-10-19","document":{
    "version":2,"recs":[
      {"id":"person:ana","type":"person","title":"Ana","handle":"ana","archived":null,"created":"2026-10-01T00:00:00"},
      {"id":"project:web","type":"project","title":"Web","tag":"web","archived":null,"created":"2026-10-01T00:00:00"}],
    "bodies":[],"activity":[],"meta":{"rev":3},"prefs":{}}}])";
  // at() throws when the key is absent, so an error reply stops the test here.
  const Json out = bindings::call("parseCapture", parseJson(args)).at("ok");
  EXPECT_EQ(out["title"], "Call @ana");
  EXPECT_EQ(out["people"], Json::array({"person:ana"}));
  EXPECT_EQ(out["context"], "project:web");
  EXPECT_EQ(out["day"], "2026-10-23");
  // Without a document neither the handle nor the tag can be looked up, so both stay in the title.
  const Json bare = bindings::call("parseCapture", parseJson(R"(["Call @ana #web",{"today":"2026-10-19"}])"));
  EXPECT_EQ(bare["ok"]["title"], "Call @ana #web");
  EXPECT_EQ(bare["ok"]["chips"].size(), 1u);  // the unknown tag
}

}  // namespace
}  // namespace sarn

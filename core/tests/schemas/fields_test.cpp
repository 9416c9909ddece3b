/*
 * Looks up field descriptors by record type and key and checks them in two ways: as exact JSON
 * text for a sample of fields, and for completeness against the shown fields of each schema type.
 * Both tests go through the same lookup, which answers null for an unknown type or key, and the
 * second also covers the JSON built for a whole type.
 */
#include <gtest/gtest.h>

#include "schemas/enums.h"
#include "schemas/fields.h"
#include "schemas/records.h"

namespace sarn {
namespace {

TEST(FieldDescriptors, DescribeEditorFields) {
  struct Case {
    const char* type;
    const char* key;
    const char* json;  // "" when the type has no such field
  };
  const Case cases[] = {
      {"project", "rate",
       R"({"key":"rate","label":"Hourly rate","kind":"money","unit":"/ h","placeholder":"Add rate…"})"},
      {"org", "taxId",
       R"({"key":"taxId","label":"Tax / VAT ID","kind":"text","placeholder":"Add tax ID…","context":false})"},
      {"org", "defaultCategory",
       R"({"key":"defaultCategory","label":"Default category","kind":"select","dynamicOptions":"categories"})"},
      {"topic", "sources",
       R"({"key":"sources","label":"Sources","kind":"relation","to":["item","topic","person","org","place",)"
       R"("project","invoice","bill","stay"],"many":true})"},
      {"timeentry", "project",
       R"({"key":"project","label":"Project","kind":"relation","to":["project"],"readonly":true})"},
      {"bill", "status",
       R"({"key":"status","label":"Status","kind":"select","options":["missing","unpaid","paid","none"],"readonly":true})"},
      {"timeentry", "minutes", ""},
      {"item", "title", ""},
      {"widget", "x", ""},
  };
  for (const auto& c : cases) {
    // A null descriptor becomes "" here, so a missing field and a wrong one fail in the same
    // comparison. The text is compared as a whole, so the order of the keys counts too.
    const FieldDescriptor* d = fieldDescriptor(c.type, c.key);
    EXPECT_EQ(d ? stringify(d->toJson()) : "", c.json) << c.type << "." << c.key;
  }
}

TEST(FieldDescriptors, ShownFieldsAreDescribed) {
  for (const auto& type : schema::schemaTypes()) {
    const TypeFields* fields = typeFields(type);
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(fields, nullptr) << type;
    for (const auto& key : fields->shown) EXPECT_NE(fieldDescriptor(type, key), nullptr) << type << "." << key;
  }
  // A known type with nothing to show gives empty lists, while an unknown type gives null.
  EXPECT_EQ(stringify(typeFieldsJson("item")), R"({"shown":[],"fields":[]})");
  EXPECT_TRUE(typeFieldsJson("widget").is_null());
  EXPECT_EQ(stringify(schema::enumerationsJson()["projectStatus"]), R"(["Active","Paused","Done"])");
}

}  // namespace
}  // namespace sarn

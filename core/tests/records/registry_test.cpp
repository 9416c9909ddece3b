/*
 * Checks the registry of record types. Features are registered one at a time together with their
 * types, and sealing ends registration and opens the list of timeline sources. One test builds a
 * small registry and provokes the refusals; the other pins down the default registry, so a feature
 * or type added or moved there has to be changed here too.
 */
#include <gtest/gtest.h>

#include "records/registry.h"

namespace sarn {
namespace {

TypeDef type(const char* word) {
  TypeDef t;
  t.type = word;
  t.label = word;
  return t;
}

Feature feature(const char* id, std::vector<TypeDef> types) {
  Feature f;
  f.id = id;
  f.vault = id;
  f.types = std::move(types);
  return f;
}

// Compares the full message, so the wording is part of the contract. An exception of another type
// is not caught here and fails the test on its own.
void expectRegistryError(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no error; wanted " << message;
  } catch (const RegistryError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

// The steps share one registry and depend on their order: feature a with type one must be in place
// before the clashes with it can be provoked.
TEST(TypeRegistry, RejectsMisuseWithRegistryErrors) {
  Registry r;
  registerFeature(r, feature("a", {type("one")}));
  expectRegistryError([&] { registerFeature(r, feature("a", {})); }, "registry: feature a registered twice");
  expectRegistryError([&] { registerFeature(r, feature("b", {type("one")})); },
                      "registry: type one registered by a and b");
  expectRegistryError([&] { registerFeature(r, feature("c", {type("two"), type("two")})); },
                      "registry: type two registered twice by c");
  // The list can still grow until the registry is sealed, so reading it early is an error rather
  // than a partial answer.
  expectRegistryError([&] { r.timelineSources(); },
                      "registry: timeline sources read before the registry is sealed");
  // A refused feature leaves nothing behind.
  EXPECT_EQ(r.features().size(), 1u);
  EXPECT_EQ(r.find("two"), nullptr);

  // Feature a has no timeline source, so after sealing the list holds d alone.
  Feature withTimeline = feature("d", {type("three")});
  withTimeline.timelineSource = [](const VaultState&, std::string_view) { return Json::array(); };
  registerFeature(r, std::move(withTimeline));
  sealRegistry(r);
  expectRegistryError([&] { registerFeature(r, feature("e", {})); }, "registry: sealed, cannot register feature e");
  ASSERT_EQ(r.timelineSources().size(), 1u);
  EXPECT_EQ(r.timelineSources()[0]->id, "d");
  // type() leaves the feature name unset; registration fills it in.
  EXPECT_EQ(r.find("three")->feature, "d");
}

TEST(TypeRegistry, DefaultRegistryHasTheProductsFeaturesInOrder) {
  const Registry& r = defaultRegistry();
  EXPECT_TRUE(r.sealed());
  std::vector<std::string> ids;
  for (const auto& f : r.features()) ids.push_back(f->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"kernel", "inbox", "todos", "calendar", "notes", "wiki", "people",
                                           "projects", "real-estate", "time"}));
  std::vector<std::string> types;
  for (const TypeDef* t : r.types()) types.push_back(t->type);
  EXPECT_EQ(types, (std::vector<std::string>{"item", "folder", "proposal", "mark", "settings", "todo", "event",
                                             "note", "topic", "person", "org", "project", "place", "timeentry"}));

  // Comparing text fixes the order of the members as well as their values. Members that don't
  // apply are left out rather than written as null: org has no context, timeentry no tree or
  // homeRole.
  EXPECT_EQ(stringify(typeDef("timeentry")->toJson()),
            R"({"type":"timeentry","kind":"record","label":"Time entry","plural":"Time entries","icon":"timer",)"
            R"("nav":"time","searchRank":11,"context":"never","feature":"time"})");
  EXPECT_EQ(stringify(typeDef("org")->toJson()),
            R"({"type":"org","kind":"page","label":"Organization","plural":"Organizations","icon":"building",)"
            R"("nav":"people","searchRank":3,"tree":"wiki","homeRole":"orgs","feature":"people"})");
  EXPECT_EQ(typeDef("proposal")->searchRank, -1);
  // An unregistered type has no definition, yet it can have a label: invoice gets a proper one,
  // while widget comes back as it was given.
  EXPECT_EQ(typeDef("invoice"), nullptr);
  EXPECT_EQ(typeLabel("invoice"), "Invoice");
  EXPECT_EQ(typeLabel("widget"), "widget");
}

}  // namespace
}  // namespace sarn

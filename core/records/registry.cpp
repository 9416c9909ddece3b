/*
 * Collects the record types that features bring and answers lookups by type name. Features are
 * registered first and the registry is sealed afterwards: registration fails once sealed, and
 * timeline sources can be read only then. The registry owns each feature, while the name index
 * points at the TypeDefs inside it. A separate fixed table supplies labels for some types that
 * need no registration.
 */
#include "records/registry.h"

namespace sarn {

std::string_view typeKindName(TypeKind kind) {
  switch (kind) {
    case TypeKind::Record: return "record";
    case TypeKind::Page: return "page";
    case TypeKind::System: return "system";
  }
  return "";
}

Json TypeDef::toJson() const {
  Json j = Json::object();
  j["type"] = type;
  j["kind"] = typeKindName(kind);
  j["label"] = label;
  j["plural"] = plural;
  j["icon"] = icon;
  j["nav"] = nav;
  j["searchRank"] = searchRank;
  // Optional members are written only when set, so a reader must expect them to be absent. The
  // rule callbacks, such as title and route, are not written at all.
  if (context) j["context"] = *context;
  if (tree) j["tree"] = *tree;
  if (homeRole) j["homeRole"] = *homeRole;
  if (!feature.empty()) j["feature"] = feature;
  return j;
}

void Registry::registerFeature(Feature feature) {
  if (sealed_) throw RegistryError("registry: sealed, cannot register feature " + feature.id);
  // All the checks run before anything is stored, so a rejected feature leaves the registry as it
  // was.
  for (const auto& f : features_)
    if (f->id == feature.id) throw RegistryError("registry: feature " + feature.id + " registered twice");
  for (size_t i = 0; i < feature.types.size(); ++i) {
    const std::string& type = feature.types[i].type;
    if (auto it = byType_.find(type); it != byType_.end())
      throw RegistryError("registry: type " + type + " registered by " + it->second->feature + " and " +
                          feature.id);
    // The index does not hold this feature's types yet, so duplicates within it need their own
    // comparison with the earlier entries.
    for (size_t j = 0; j < i; ++j)
      if (feature.types[j].type == type)
        throw RegistryError("registry: type " + type + " registered twice by " + feature.id);
  }
  // The feature moves to the heap before pointers to its types are taken, so they stay valid when
  // features_ grows. Its types list must not be resized afterwards.
  auto owned = std::make_unique<Feature>(std::move(feature));
  for (auto& t : owned->types) {
    // Overwrites whatever the caller put here, so the owner named in a clash message is the
    // feature that registered the type.
    t.feature = owned->id;
    byType_.emplace(t.type, &t);
  }
  features_.push_back(std::move(owned));
}

const TypeDef* Registry::find(std::string_view type) const {
  auto it = byType_.find(std::string(type));
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeDef*> Registry::types() const {
  std::vector<const TypeDef*> out;
  for (const auto& f : features_)
    for (const auto& t : f->types) out.push_back(&t);
  return out;
}

std::vector<const Feature*> Registry::timelineSources() const {
  // Before sealing, a later registration could still add a source and the list would be
  // incomplete.
  if (!sealed_) throw RegistryError("registry: timeline sources read before the registry is sealed");
  std::vector<const Feature*> out;
  for (const auto& f : features_)
    if (f->timelineSource) out.push_back(f.get());
  return out;
}

void registerFeature(Registry& registry, Feature feature) { registry.registerFeature(std::move(feature)); }
void sealRegistry(Registry& registry) { registry.seal(); }

const TypeDef* typeDef(std::string_view type) { return defaultRegistry().find(type); }

const std::vector<TypeDef>& unregisteredTypes() {
  // Built once, on the first call. typeDef() does not search these entries, so display rules such
  // as route find nothing for them unless a feature registers the type.
  static const std::vector<TypeDef> types = [] {
    struct Row { const char* type; const char* label; const char* icon; TypeKind kind; };
    const Row rows[] = {
        {"invoice", "Invoice", "receipt", TypeKind::Record},  {"bill", "Bill", "file", TypeKind::Record},
        {"stay", "Stay", "bed", TypeKind::Record},            {"security", "Security", "chart", TypeKind::Record},
        {"txn", "Transaction", "coins", TypeKind::Record},    {"series", "Price series", "chart", TypeKind::System},
        {"transcript", "Transcript", "mic", TypeKind::Record},
    };
    std::vector<TypeDef> out;
    for (const auto& r : rows) {
      TypeDef t;
      t.type = r.type;
      t.label = r.label;
      t.icon = r.icon;
      t.kind = r.kind;
      out.push_back(std::move(t));
    }
    return out;
  }();
  return types;
}

std::string typeLabel(std::string_view type) {
  // The registry is asked first, so a registered type's label wins over the table. Otherwise "txn"
  // gives "Transaction", and a name found in neither is returned as it is.
  if (const TypeDef* t = typeDef(type)) return t->label;
  for (const auto& t : unregisteredTypes())
    if (t.type == type) return t.label;
  return std::string(type);
}

}  // namespace sarn

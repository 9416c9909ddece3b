#pragma once
// The type registry: record types contributed by features, filled once at
// start-up in feature order and then sealed.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn {

enum class TypeKind { Record, Page, System };
std::string_view typeKindName(TypeKind kind);

// A reason text, or nothing when the action is allowed.
using Reason = std::optional<std::string>;

struct TypeDef {
  std::string type;
  TypeKind kind = TypeKind::Record;
  std::string label;
  std::string plural;
  std::string icon;
  std::string nav;  // the workspace section the type belongs to
  int searchRank = 0;
  std::optional<std::string> context;   // "never" for types never offered as context
  std::optional<std::string> tree;      // page types: the folder tree they live in
  std::optional<std::string> homeRole;  // page types: the role of their home folder
  std::string feature;                  // the feature that registered it (set on registration)

  std::function<std::string(const Json& record, const VaultState& state)> route;
  std::function<std::string(const Json& record, const VaultState& state, std::string_view today)> title;
  std::function<std::string(const Json& record, const VaultState& state, std::string_view today)> subtitle;
  std::function<Reason(const Json& record, const VaultState& state)> deletable;
  std::function<Reason(const Json& record, const VaultState& state, std::string_view field,
                       std::string_view today)>
      locked;

  // The descriptive members as JSON (functions left out).
  Json toJson() const;
};

struct Feature {
  std::string id;
  std::vector<std::string> depends;
  std::string vault;  // the vault segment the feature keeps its records under
  std::vector<TypeDef> types;
  Json inboxRules = Json::array();  // used by workspace views outside this product
  std::function<Json(const VaultState& state, std::string_view today)> timelineSource;
};

// Misuse of the registry: a programming error, raised at start-up. The
// message begins "registry: " and names the feature or type.
struct RegistryError : std::logic_error {
  using std::logic_error::logic_error;
};

class Registry {
 public:
  // Adds a feature and its types. (`register` in the web layer's words.)
  void registerFeature(Feature feature);
  void seal() { sealed_ = true; }
  bool sealed() const { return sealed_; }

  const TypeDef* find(std::string_view type) const;
  const std::vector<std::unique_ptr<Feature>>& features() const { return features_; }
  // Every registered type, in registration order.
  std::vector<const TypeDef*> types() const;
  // The features that have a timeline source; only once sealed.
  std::vector<const Feature*> timelineSources() const;

 private:
  bool sealed_ = false;
  std::vector<std::unique_ptr<Feature>> features_;
  std::unordered_map<std::string, const TypeDef*> byType_;
};

void registerFeature(Registry& registry, Feature feature);
void sealRegistry(Registry& registry);

// The product's features (kernel, inbox, todos, calendar, notes, wiki,
// people, projects, real-estate, time), registered in that order and sealed.
const Registry& defaultRegistry();

// The registered type entry, or nullptr.
const TypeDef* typeDef(std::string_view type);

// Types the schemas know but no feature of this product registers (invoice,
// bill, stay, security, txn, series, transcript): type word, label, icon, kind.
const std::vector<TypeDef>& unregisteredTypes();

// The label of a registered or schema-only type; the type word otherwise.
std::string typeLabel(std::string_view type);

}  // namespace sarn

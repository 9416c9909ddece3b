#pragma once
// What the capture grammar looks up in the vault: tags of projects and
// places, handles of people and organisations (lower-cased; for equal keys
// the earliest created record wins, ties by identifier), and the people a
// plain word may name. Built once per vault state.
#include <string>
#include <unordered_map>
#include <vector>

#include "vault/state.h"

namespace sarn {

struct CaptureLookups {
  struct Named {
    std::string id;
    std::string key;  // the tag or handle as stored
  };
  std::unordered_map<std::string, Named> tags;
  std::unordered_map<std::string, Named> handles;

  // People who may be suggested: neither archived nor the vault's owner.
  struct Candidate {
    std::string id;
    std::string name;        // display name
    std::string handle;
    std::string nameKey;     // normalised name
    std::string handleKey;   // normalised handle
  };
  std::vector<Candidate> people;
};

const CaptureLookups& captureLookups(const VaultState& state);

// A person's display name: the first word of the title, or the whole title
// when it has fewer than two words, holds "&" or the word "family".
std::string personDisplayName(const std::string& title);

}  // namespace sarn

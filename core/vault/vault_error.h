#pragma once
// A vault-level failure: the document (or a record in it) breaks a rule. The
// message is the sentence shown to the user; nothing is stored.
#include <stdexcept>

namespace sarn {

struct VaultError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sarn

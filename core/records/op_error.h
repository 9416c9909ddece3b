#pragma once
// OpError: the one failure value of the engine. `code` is a short word
// ("invalid", "not-found", "forbidden", "locked", "duplicate-title", "conflict",
// "needs-connection", "needs-step-up"), `message` one user-facing sentence,
// `field` the input it concerns and `hint` a follow-up suggestion, both optional.
#include <optional>
#include <stdexcept>
#include <string>

#include "json/json.h"

namespace sarn {

struct OpError : std::runtime_error {
  std::string code;
  std::string message;
  std::optional<std::string> field;
  std::optional<std::string> hint;

  OpError(std::string code_, std::string message_,
          std::optional<std::string> field_ = std::nullopt,
          std::optional<std::string> hint_ = std::nullopt)
      : std::runtime_error(message_),
        code(std::move(code_)),
        message(std::move(message_)),
        field(std::move(field_)),
        hint(std::move(hint_)) {}

  // {code, message, field?, hint?}: absent members are left out.
  Json toJson() const {
    Json j = Json::object();
    j["code"] = code;
    j["message"] = message;
    if (field) j["field"] = *field;
    if (hint) j["hint"] = *hint;
    return j;
  }
};

}  // namespace sarn

/*
 * Reads an optional time argument: null or absent gives no value, a number loses its fraction of a
 * millisecond, and text that is no instant throws like any other type.
 */
#include "bindings/now_arg.h"

#include <string>

#include "bindings/table.h"
#include "time/instant.h"

namespace sarn::bindings {

time::Now nowArg(const Json& args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return std::nullopt;
  const Json& v = args[index];
  if (v.is_number()) return static_cast<std::int64_t>(v.get<double>());
  if (v.is_string())
    if (auto ms = time::momentOf(v.get<std::string>())) return ms;
  throw ArgumentError("argument " + std::to_string(index + 1) + " must be epoch milliseconds or an instant");
}

}  // namespace sarn::bindings

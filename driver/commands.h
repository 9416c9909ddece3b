#pragma once
// Subcommands of sarn-engine. Each returns the process exit status:
// 0 success, 1 a domain failure (printed as {"error": ...}), 2 a bad invocation.
#include <string>
#include <vector>

namespace sarn::driver {

int callCommand(const std::vector<std::string>& args);
int execCommand(const std::vector<std::string>& args);

}  // namespace sarn::driver

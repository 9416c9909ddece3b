#pragma once
// Subcommands of sarn-engine. Each returns the process exit status:
// 0 success, 1 a domain failure (printed as {"error": ...}), 2 a bad invocation.
#include <string>
#include <vector>

namespace sarn::driver {

int callCommand(const std::vector<std::string>& args);
int execCommand(const std::vector<std::string>& args);
int importCommand(const std::vector<std::string>& args);

// The local wall clock now, as an op's `at`.
std::string localNow();
// Writes `text` to a temporary file beside `path` and renames it over `path`.
bool writeAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace sarn::driver

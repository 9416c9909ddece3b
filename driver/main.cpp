// sarn-engine: the core's function table on the command line.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "commands.h"

namespace {
using Command = int (*)(const std::vector<std::string>&);

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"call", &sarn::driver::callCommand},
      {"exec", &sarn::driver::execCommand},
      {"import", &sarn::driver::importCommand},
  };
  return table;
}

int usage() {
  std::cerr << "usage: sarn-engine call NAME ARGS | sarn-engine exec --vault FILE [--write]\n"
               "       sarn-engine import timewarrior|csv FILE --vault FILE [--write] [--no-new-projects]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  auto it = commands().find(argv[1]);
  if (it == commands().end()) {
    std::cerr << "sarn-engine: unknown command " << argv[1] << '\n';
    return usage();
  }
  return it->second(std::vector<std::string>(argv + 2, argv + argc));
}

#include <iostream>
#include <sstream>

#include "bindings/table.h"
#include "commands.h"
#include "json/json.h"

namespace sarn::driver {

// sarn-engine call NAME ARGS   (ARGS a JSON array, or - to read it from stdin)
int callCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << "sarn-engine: usage: sarn-engine call NAME ARGS (ARGS is a JSON array, or - for standard input)\n";
    return 2;
  }
  const std::string& name = args[0];
  std::string text = args[1];
  if (text == "-") {
    std::ios::sync_with_stdio(false);
    std::ostringstream in;
    in << std::cin.rdbuf();
    text = in.str();
  }
  try {
    Json parsed = parseJson(text);
    Json reply = bindings::call(name, parsed);
    std::cout << stringify(reply) << '\n';
    return reply.contains("error") ? 1 : 0;
  } catch (const std::exception& e) {
    std::cerr << "sarn-engine: " << e.what() << '\n';
    return 2;
  }
}

}  // namespace sarn::driver

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <iostream>
#include <memory>
#include <string>

#include "bindings/table.h"
#include "commands.h"
#include "vault_folder.h"
#include "json/json.h"

namespace sarn::driver {

namespace {

// All of standard input, read in large blocks (into room for all of it when
// it is a file).
std::string readStdin() {
  std::string text;
  struct stat info {};
  if (fstat(fileno(stdin), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    text.reserve(static_cast<std::size_t>(info.st_size));
  char block[1 << 16];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, stdin)) > 0) text.append(block, n);
  return text;
}

}  // namespace

// sarn-engine call NAME ARGS [--vault DIR|FILE]   (ARGS a JSON array, or - to
// read it from standard input). With --vault the whole vault comes first in
// the arguments: a vault file's document, or a vault folder's live document
// with every volume's entries added (wholeVault).
int callCommand(const std::vector<std::string>& given) {
  std::vector<std::string> args;
  std::string vaultPath;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i] == "--vault" && i + 1 < given.size()) vaultPath = given[++i];
    else args.push_back(given[i]);
  }
  if (args.size() != 2) {
    std::cerr << "sarn-engine: usage: sarn-engine call NAME ARGS [--vault DIR|FILE] (ARGS is a JSON array, or - for "
                 "standard input)\n";
    return 2;
  }
  const std::string& name = args[0];
  try {
    // The arguments are given up to the call (a document in them is read in
    // place rather than copied). Both the arguments and the reply are left
    // for the process's end to take back: freeing a 20000-record document
    // piece by piece costs as long as reading it.
    auto parsed = std::make_unique<Json>(parseJson(args[1] == "-" ? readStdin() : args[1]));
    if (!vaultPath.empty()) {
      if (!parsed->is_array()) throw std::runtime_error("ARGS must be a JSON array");
      Json vault;
      if (isVaultFolder(vaultPath)) {
        vault = wholeVault(loadVaultFolder(vaultPath));
      } else {
        std::ifstream in(vaultPath, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + vaultPath);
        std::stringstream buffer;
        buffer << in.rdbuf();
        vault = parseJson(buffer.str());
      }
      parsed->insert(parsed->begin(), std::move(vault));
    }
    auto reply = std::make_unique<Json>(bindings::call(name, std::move(*parsed)));
    std::string text = stringify(*reply);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    const int status = reply->contains("error") ? 1 : 0;
    parsed.release();
    reply.release();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "sarn-engine: " << e.what() << '\n';
    return 2;
  }
}

}  // namespace sarn::driver

// sarn-engine exec --vault FILE [--write]
//
// Opens the vault document in FILE, reads op requests {opId, op, args, at,
// actor} as JSON lines from standard input, runs each against the state the
// previous one left (through the same session the web layer uses), and prints
// one line per request: {"status":"applied","result":…} or
// {"status":"rejected","error":{code, message, field?, hint?}}. With --write the
// final document is written back to FILE (temporary file and rename), and only
// when standard input was read to its end.
//
// FILE may be a vault folder (vault_folder.h): the requests run against its
// live document, and --write saves the folder after moving the closed years
// the live document is due to move. A request naming an entry of a closed
// year runs beside that year's volume and rewrites it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "commands.h"
#include "vault_folder.h"
#include "json/json.h"
#include "records/ids.h"
#include "records/op_error.h"
#include "session/session.h"
#include "vault/local_clock.h"

namespace sarn::driver {

namespace {

int fail(const std::string& message) {
  std::cerr << "sarn-engine: " << message << '\n';
  return 2;
}

Json rejected(const OpError& e) {
  Json line = Json::object();
  line["status"] = "rejected";
  line["error"] = e.toJson();
  return line;
}

}  // namespace

std::string localNow() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return wallClockText(localWallClockOfUtc(ms));
}

bool writeAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::filesystem::path target(path);
  std::filesystem::path temp = target;
  temp += ".tmp-" + newKey();
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + temp.string();
      return false;
    }
    out << text;
    out.flush();
    if (!out) {
      error = "cannot write " + temp.string();
      std::filesystem::remove(temp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    error = "cannot replace " + path + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// Fills what a request may leave out: a generated opId, the current local time,
// and the owner on device "cli".
Json completeRequest(Json request, const std::string& now) {
  if (!request.contains("opId")) request["opId"] = newKey();
  if (!request.contains("at")) request["at"] = now;
  if (!request.contains("actor")) request["actor"] = Json{{"who", "ollen"}, {"device", "cli"}};
  return request;
}

int execCommand(const std::vector<std::string>& args) {
  std::string vaultPath;
  bool write = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--vault" && i + 1 < args.size()) {
      vaultPath = args[++i];
    } else if (args[i] == "--write") {
      write = true;
    } else {
      return fail("usage: sarn-engine exec --vault FILE [--write]  (requests as JSON lines on standard input)");
    }
  }
  if (vaultPath.empty())
    return fail("usage: sarn-engine exec --vault FILE [--write]  (requests as JSON lines on standard input)");

  const bool asFolder = isVaultFolder(vaultPath);
  VaultFolder folder;
  session::Session session;
  if (asFolder) {
    try {
      folder = loadVaultFolder(vaultPath);
      session.open(folder.live, "time");
    } catch (const std::exception& e) {
      return fail(e.what());
    }
  } else {
    std::ifstream in(vaultPath, std::ios::binary);
    if (!in) return fail("cannot read " + vaultPath);
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
      session.open(parseJson(buffer.str()), "time");
    } catch (const std::exception& e) {
      return fail(vaultPath + ": " + e.what());
    }
  }

  // Every result of this run, for undo: reopening the session after an op on
  // a volume forgets its own journal.
  std::map<std::string, Json> results;
  const ops::JournalLookup lookup = [&results](const std::string& txId) {
    auto it = results.find(txId);
    return it == results.end() ? std::optional<Json>() : std::optional<Json>(it->second);
  };

  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    Json reply;
    try {
      Json parsed;
      try {
        parsed = parseJson(line);
      } catch (const std::exception& e) {
        throw OpError("invalid", std::string("Bad request line: ") + e.what());
      }
      if (!parsed.is_object()) throw OpError("invalid", "A request is an object");
      ops::Request request = ops::Request::fromJson(completeRequest(parsed, localNow()));
      reply = Json::object();
      reply["status"] = "applied";
      if (auto key = asFolder ? volumeOfRequest(folder, request.args) : std::nullopt) {
        // An entry of a closed year: the op runs beside its volume, which it rewrites.
        folder.live = session.document();
        Json result = runOnVolume(folder, *key, request, lookup);
        session.open(folder.live, "time");
        reply["result"] = result;
      } else {
        session.prepare(request);
        reply["result"] = session.adopt();
      }
      if (reply["result"].contains("txId")) results[reply["result"]["txId"].get<std::string>()] = reply["result"];
    } catch (const OpError& e) {
      session.discard();
      reply = rejected(e);
    } catch (const std::exception& e) {
      session.discard();
      reply = rejected(OpError("invalid", e.what()));
    }
    std::cout << stringify(reply) << '\n' << std::flush;
  }
  if (std::cin.bad()) return fail("standard input could not be read to its end; nothing written");

  if (write && asFolder) {
    std::string error;
    try {
      folder.live = session.document();
      moveDueYears(folder, currentYear());
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    if (!saveVaultFolder(vaultPath, folder, error)) return fail(error);
  } else if (write) {
    std::string error;
    if (!writeAtomically(vaultPath, stringify(session.document()), error)) return fail(error);
  }
  return 0;
}

}  // namespace sarn::driver

/*
 * Checks the sync folder's name rules, its Base64 coding and the JSON commands it answers. The
 * plain functions are tested from tables, while the fixture runs real SyncFolder objects on a
 * temporary directory. There a "use" command must come first to bind a folder and a device id;
 * later commands act on that choice until "stop". Writes go to the bound device's own directory,
 * reads may name another device, and one shared file belongs to no device.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sync_folder.h"

namespace sarn::host {
namespace {
namespace fs = std::filesystem;

TEST(SyncFolderNames, OnlyDeviceIdsAndKnownFileNamesPass) {
  struct Case {
    std::string name;
    bool device;
    bool file;
  };
  // A device id takes lower-case letters and digits, 1 to 40 of them, so a hyphen, a capital or a
  // dot rules a name out. A file name is "about" or "log-" with one to nine digits:
  // "log-123456789" passes, one digit more does not. "about" satisfies both rules. The match
  // covers the whole name, which is why "log-1/../x" fails despite its good start.
  const std::vector<Case> cases = {
      {"deva", true, false},
      {"0123456789abcdefghij0123456789abcdefghij", true, false},   // 40
      {"0123456789abcdefghij0123456789abcdefghijk", false, false}, // 41
      {"", false, false},
      {"Deva", false, false},
      {"dev-a", false, false},
      {"..", false, false},
      {"about", true, true},
      {"log-1", false, true},
      {"log-123456789", false, true},
      {"log-1234567890", false, false},
      {"log-", false, false},
      {"log-1a", false, false},
      {"log-1/../x", false, false},
      {".log-1.new", false, false},
      {"sarn-sync.json", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validSyncDevice(c.name), c.device) << c.name;
    EXPECT_EQ(validSyncFileName(c.name), c.file) << c.name;
  }
}

// The chosen path travels as a JSON string and a missing choice as JSON null, so the page can tell
// the two apart. Text that isn't JSON counts as no choose request instead of throwing.
TEST(SyncFolderChoose, IsAskedByItsActionAndAnswersThePathOrNull) {
  EXPECT_TRUE(isSyncChooseRequest(R"({"action":"choose"})"));
  EXPECT_FALSE(isSyncChooseRequest(R"({"action":"use","folder":"/x"})"));
  EXPECT_FALSE(isSyncChooseRequest("not json"));
  EXPECT_EQ(syncChosenAnswer(std::string("/home/ana/Sync")).text, R"({"folder":"/home/ana/Sync"})");
  EXPECT_EQ(syncChosenAnswer(std::nullopt).text, R"({"folder":null})");
}

TEST(SyncFolderBase64, RoundTripsAndRefusesWhatItWouldNotWrite) {
  // Lengths 0 to 3 cover each padding form. The last value needs its explicit length of 10, since
  // it starts with a zero byte and would otherwise be cut to an empty string.
  for (const std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                  std::string("\0\xff\x10 sealed", 10)}) {
    const auto text = base64Encode(bytes);
    const auto back = base64Decode(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(back)) << text;
    EXPECT_EQ(std::get<std::string>(back), bytes);
  }
  // "abc" fills one group, "YWJj"; the single byte left over gives "ZA" and two padding signs.
  EXPECT_EQ(base64Encode("abcd"), "YWJjZA==");
  // In order: a padding sign short, leftover bits that aren't zero ("ZB" decodes to the same byte
  // as "ZA"), padding inside the text, a line break, and a character outside the alphabet.
  // Decoding thus accepts just one spelling per value.
  for (const char* bad : {"YWJjZA=", "YWJjZB==", "YW=jZA==", "YWJj\nZA==", "*WJjZA=="}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(base64Decode(bad))) << bad;
  }
}

class SyncFolderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture don't share a directory.
    root_ = fs::temp_directory_path() / ("sarn-sync-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an interrupted run would show up in the exact listings below.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    fs::remove_all(root_);
    // This directory is a sibling of root_, and remove_all deletes a symlink without following it,
    // so it has to be removed by itself.
    fs::remove_all(root_.string() + "-outside");
  }

  // Sends one command and returns the parsed answer, or the error text as a JSON string so that it
  // compares directly with a literal. A wrong outcome is recorded by EXPECT and the test goes on,
  // because ASSERT can't be used in a function that returns a value.
  nlohmann::json call(SyncFolder& folder, const nlohmann::json& args, bool ok = true) {
    const auto result = folder.handle(args.dump());
    EXPECT_EQ(result.ok, ok) << args.dump() << " → " << result.text;
    if (!result.ok) return nlohmann::json(result.text);
    return nlohmann::json::parse(result.text);
  }

  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next command looks.
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path root_;
};

TEST_F(SyncFolderFiles, WritesOnlyItsOwnFilesAndReadsEveryonesByCheckedName) {
  // Counts calls of the second constructor argument; none of the commands below may trigger it.
  int told = 0;
  SyncFolder folder(nullptr, [&told] { ++told; }, "laptop");
  EXPECT_EQ(call(folder, {{"action", "list"}}, false), "No sync folder is chosen");
  EXPECT_EQ(call(folder, {{"action", "use"}, {"folder", "relative/path"}, {"device", "deva"}}, false),
            "Choose a folder by its full path");
  EXPECT_EQ(call(folder, {{"action", "use"}, {"folder", root_.string()}, {"device", "Dev A"}}, false),
            "invalid args for command sarn_sync: bad device id");
  const auto used = call(folder, {{"action", "use"}, {"folder", root_.string()}, {"device", "deva"}});
  EXPECT_EQ(used["host"], "laptop");
  EXPECT_FALSE(fs::exists(root_ / "deva")) << "made with the first write";

  // Another device's files, and things that are no device's files.
  write(root_ / "devb" / "log-1", "other");
  write(root_ / "devb" / "notes.txt", "not ours to read");
  write(root_ / "Bad Name" / "log-1", "not a device");
  const fs::path outside = root_.string() + "-outside";
  write(outside / "log-1", "outside");
  // "devc" and "log-2" are both well-formed names, so only their being symlinks can keep them out
  // of the listing and the reads.
  fs::create_directory_symlink(outside, root_ / "devc");
  fs::create_symlink(outside / "log-1", root_ / "devb" / "log-2");

  // The size answered is that of the whole file after the append: 4 bytes, then 8.
  EXPECT_EQ(call(folder, {{"action", "append"}, {"name", "log-1"}, {"data", base64Encode("one\n")}})["size"], 4);
  EXPECT_EQ(call(folder, {{"action", "append"}, {"name", "log-1"}, {"data", base64Encode("two\n")}})["size"], 8);
  const auto listed = call(folder, {{"action", "list"}});
  // The comparison is exact, so notes.txt, "Bad Name" and both links must be absent, and the
  // devices must come in this order.
  EXPECT_EQ(listed, nlohmann::json::parse(R"({"key": false, "devices": [
      {"device": "deva", "files": [{"name": "log-1", "size": 8}]},
      {"device": "devb", "files": [{"name": "log-1", "size": 5}]}]})"));

  // Offset 4 skips "one\n"; the size still tells the whole file's length, not that of the part
  // returned.
  const auto read = call(folder, {{"action", "read"}, {"device", "deva"}, {"name", "log-1"}, {"offset", 4}});
  EXPECT_EQ(read["data"], base64Encode("two\n"));
  EXPECT_EQ(read["size"], 8);
  EXPECT_EQ(call(folder, {{"action", "read"}, {"device", "devb"}, {"name", "log-1"}})["data"], base64Encode("other"));

  struct Refused {
    nlohmann::json args;
    std::string error;
  };
  // A bad name is refused as an invalid argument, whereas a good name that leads to a link reads
  // as a missing file. Leaving out the device doesn't fall back to the own one. "eA==" is valid
  // Base64, so that row can fail on its name alone.
  const std::vector<Refused> refused = {
      {{{"action", "read"}, {"device", "devb"}, {"name", "notes.txt"}}, "invalid args for command sarn_sync: unknown file name"},
      {{{"action", "read"}, {"device", ".."}, {"name", "log-1"}}, "invalid args for command sarn_sync: unknown file name"},
      {{{"action", "read"}, {"device", "devb"}, {"name", "log-2"}}, "No such file in the sync folder"},
      {{{"action", "read"}, {"device", "devc"}, {"name", "log-1"}}, "No such file in the sync folder"},
      {{{"action", "read"}, {"name", "log-1"}}, "invalid args for command sarn_sync: unknown file name"},
      {{{"action", "append"}, {"name", "../devb/log-1"}, {"data", "eA=="}}, "invalid args for command sarn_sync: unknown file name"},
      {{{"action", "replace"}, {"name", "log-1"}, {"data", "not base64"}}, "invalid args for command sarn_sync: \"data\" must be Base64"},
      {{{"action", "remove"}, {"name", "sarn-sync.json"}}, "invalid args for command sarn_sync: unknown file name"},
      {{{"action", "rename"}, {"name", "log-1"}}, "invalid args for command sarn_sync: unknown action"},
  };
  for (const auto& r : refused) EXPECT_EQ(call(folder, r.args, false), r.error) << r.args.dump();

  // Replacing writes the whole new file, then takes the old one's place.
  EXPECT_EQ(call(folder, {{"action", "replace"}, {"name", "log-2"}, {"data", base64Encode("compacted\n")}})["size"], 10);
  call(folder, {{"action", "remove"}, {"name", "log-1"}});
  EXPECT_FALSE(fs::exists(root_ / "deva" / "log-1"));
  EXPECT_EQ(call(folder, {{"action", "read"}, {"device", "deva"}, {"name", "log-2"}})["data"], base64Encode("compacted\n"));
  std::vector<std::string> own;
  for (const auto& e : fs::directory_iterator(root_ / "deva")) own.push_back(e.path().filename().string());
  // Exactly one entry also proves that "replace" leaves no temporary file behind.
  EXPECT_EQ(own, std::vector<std::string>{"log-2"});
  // Removing the own log-1 must not touch the file of the same name in devb.
  std::ifstream other(root_ / "devb" / "log-1");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "other");
  EXPECT_EQ(told, 0);
}

TEST_F(SyncFolderFiles, TheSharedFileIsWrittenOnceAndNeverOver) {
  // Two objects on one folder play two devices that race to create the shared file.
  SyncFolder a(nullptr, nullptr, "a");
  SyncFolder b(nullptr, nullptr, "b");
  call(a, {{"action", "use"}, {"folder", root_.string()}, {"device", "deva"}});
  call(b, {{"action", "use"}, {"folder", root_.string()}, {"device", "devb"}});
  EXPECT_EQ(call(a, {{"action", "create"}, {"data", base64Encode("salt a")}})["created"], true);
  // Coming second is a normal answer with "created" false, not an error, and the first content
  // stays. The loser then reads the winner's bytes, so both end up with "salt a".
  EXPECT_EQ(call(b, {{"action", "create"}, {"data", base64Encode("salt b")}})["created"], false);
  EXPECT_EQ(call(b, {{"action", "read"}, {"name", "sarn-sync.json"}})["data"], base64Encode("salt a"));
  EXPECT_EQ(call(b, {{"action", "list"}})["key"], true);
  call(b, {{"action", "stop"}});
  EXPECT_EQ(call(b, {{"action", "list"}}, false), "No sync folder is chosen");
  // Joining, losing the create and reading leave no directory for devb.
  EXPECT_FALSE(fs::exists(root_ / "devb"));
}

}  // namespace
}  // namespace sarn::host

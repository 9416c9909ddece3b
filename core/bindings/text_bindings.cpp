// Text services on the function table: Unicode normalization, lower case,
// letter tests and regular expressions, as each build's backend answers them.
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "bindings/table.h"
#include "unicode/text_services.h"
#include "unicode/utf8.h"

namespace sarn::bindings {
namespace {

unsigned regexFlags(const std::string& flags) {
  unsigned out = unicode::Regex::None;
  // An empty string leaves None; a repeated i changes nothing.
  for (char c : flags) {
    if (c == 'i') out |= unicode::Regex::IgnoreCase;
    else throw ArgumentError("regular expression flags may only be \"i\"");
  }
  return out;
}

// Recently used patterns stay compiled.
std::shared_ptr<const unicode::Regex> compiled(const std::string& pattern, unsigned flags) {
  static std::mutex mutex;
  static std::list<std::pair<std::pair<std::string, unsigned>, std::shared_ptr<const unicode::Regex>>> recent;
  // Held while compiling too, so two callers can't compile the same pattern at once; a pattern
  // that throws leaves the list as it was.
  std::lock_guard<std::mutex> lock(mutex);
  for (auto it = recent.begin(); it != recent.end(); ++it) {
    if (it->first.first == pattern && it->first.second == flags) {
      // The list is kept newest first. splice relinks the node without copying it, and the loop
      // ends here.
      recent.splice(recent.begin(), recent, it);
      return recent.front().second;
    }
  }
  auto re = std::make_shared<const unicode::Regex>(pattern, flags);
  recent.emplace_front(std::make_pair(pattern, flags), re);
  // The 65th entry drops the one unused for longest; callers still holding its shared_ptr keep it
  // alive.
  if (recent.size() > 64) recent.pop_back();
  return re;
}

}  // namespace

void bindText(Table& t) {
  t.add("textNormalize", 2, 2, [](const Json& a) {
    return Json(unicode::normalize(argString(a, 0), unicode::formFromName(argString(a, 1))));
  });
  t.add("textLowerCase", 1, 1, [](const Json& a) { return Json(unicode::toLower(argString(a, 0))); });
  // One boolean per code point: whether it is a letter (\p{L}).
  t.add("textLetters", 1, 1, [](const Json& a) {
    const std::string text = argString(a, 0);
    Json out = Json::array();
    // nextCodePoint moves pos past the bytes it read, so an empty text gives an empty array and a
    // two-byte letter a single boolean.
    size_t pos = 0;
    while (pos < text.size()) out.push_back(unicode::isLetter(unicode::nextCodePoint(text, pos)));
    return out;
  });
  // textRegex(pattern, flags, text) → {test, matches: [{start, end, text}]}
  t.add("textRegex", 3, 3, [](const Json& a) {
    std::shared_ptr<const unicode::Regex> re;
    // A pattern that fails to compile is the caller's fault, so it is thrown as ArgumentError
    // instead of coming back as an error answer.
    try {
      re = compiled(argString(a, 0), regexFlags(argString(a, 1)));
    } catch (const unicode::RegexError& e) {
      throw ArgumentError(e.what());
    }
    const std::string text = argString(a, 2);
    Json matches = Json::array();
    for (const auto& span : re->findAll(text)) {
      Json m = Json::object();
      m["start"] = span.start;
      m["end"] = span.end;
      // Offsets count bytes of the UTF-8 text and end is exclusive: start 2 and end 5 give three
      // bytes.
      m["text"] = text.substr(span.start, span.end - span.start);
      matches.push_back(std::move(m));
    }
    Json out = Json::object();
    out["test"] = re->test(text);
    out["matches"] = std::move(matches);
    return out;
  });
}

}  // namespace sarn::bindings

#include "session/document_texts.h"

#include <algorithm>

#include "session/session.h"

namespace sarn::session {

namespace {

const Json* listOf(const Json& document, const char* key) {
  if (!document.is_object()) return nullptr;
  auto it = document.find(key);
  return it != document.end() && it->is_array() ? &*it : nullptr;
}

std::size_t sizeOf(const Json& document, const char* key) {
  const Json* list = listOf(document, key);
  return list ? list->size() : 0;
}

}  // namespace

void DocumentTexts::reset(const HeldDocument& document) {
  clear();
  recs_.assign(document.recs.size(), Rec{std::string(), true});
  bodies_.assign(sizeOf(document.shell, "bodies"), std::string());
}

void DocumentTexts::clear() {
  recs_.clear();
  bodies_.clear();
  activity_.clear();
  saved_.clear();
  lastSize_ = 0;
}

namespace {

// What a replaced or removed entry leaves for undo: a record's text with its
// check, a body's text alone.
DocumentTexts::Rec keptText(DocumentTexts::Rec& rec) { return std::move(rec); }
// The false mark is never read, since restoring a body takes back the text alone.
DocumentTexts::Rec keptText(std::string& body) { return DocumentTexts::Rec{std::move(body), false}; }
void restoreText(DocumentTexts::Rec& slot, DocumentTexts::Rec&& kept) { slot = std::move(kept); }
void restoreText(std::string& slot, DocumentTexts::Rec&& kept) { slot = std::move(kept.text); }

// One step of a commit on the texts of one list (records or bodies).
template <typename List>
void applyTextStep(List& list, const CommitLog::Step& step, std::vector<DocumentTexts::Rec>& saved) {
  const std::size_t i = step.index;
  switch (step.kind) {
    case CommitLog::Step::Replace:
      if (i >= list.size()) return;
      saved.push_back(keptText(list[i]));
      // The fresh value has no text and, for a record, no valid mark, so knownValid answers false
      // here until the next allValid.
      list[i] = {};
      return;
    case CommitLog::Step::Append:
      list.emplace_back();
      return;
    case CommitLog::Step::Remove:
      if (i >= list.size()) return;
      saved.push_back(keptText(list[i]));
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
  }
}

// Undoes one step with the last kept entry; false when the texts no longer
// line up with the step.
template <typename List>
bool revertTextStep(List& list, const CommitLog::Step& step, std::vector<DocumentTexts::Rec>& saved) {
  const std::size_t i = step.index;
  switch (step.kind) {
    case CommitLog::Step::Replace:
      if (i >= list.size()) return false;
      restoreText(list[i], std::move(saved.back()));
      return true;
    case CommitLog::Step::Append:
      if (list.empty()) return false;
      list.pop_back();
      return true;
    case CommitLog::Step::Remove:
      // An index equal to the size is fine: removing the last of three entries leaves two, and it
      // goes back in at 2.
      if (i > list.size()) return false;
      restoreText(*list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), typename List::value_type{}),
                  std::move(saved.back()));
      return true;
  }
  return true;
}

}  // namespace

void DocumentTexts::applied(const CommitLog& log) {
  saved_.clear();
  // Steps run in log order because each index refers to the list as the earlier steps left it:
  // once entry 1 of four is removed, the old entry 3 is at 2.
  for (const auto& step : log.steps()) {
    if (step.recs) applyTextStep(recs_, step, saved_);
    else applyTextStep(bodies_, step, saved_);
  }
}

void DocumentTexts::undo(const CommitLog& log) {
  const auto& steps = log.steps();
  bool lost = false;
  for (auto it = steps.rbegin(); it != steps.rend() && !lost; ++it) {
    // An append displaced nothing and so has no kept entry; popping one for it would pair the
    // remaining steps with the wrong texts.
    const bool restores = it->kind != CommitLog::Step::Append;
    if (restores && saved_.empty()) {
      lost = true;
      break;
    }
    lost = !(it->recs ? revertTextStep(recs_, *it, saved_) : revertTextStep(bodies_, *it, saved_));
    if (restores && !lost) saved_.pop_back();
  }
  saved_.clear();
  if (lost) {
    // Start over: every text is written again and every record checked again.
    recs_.clear();
    bodies_.clear();
    activity_.clear();
  }
}

void DocumentTexts::trimActivity(const Json& document) {
  // Taking the smaller length means this can cut texts but never add empty ones.
  activity_.resize(std::min(activity_.size(), sizeOf(document, "activity")));
}

void DocumentTexts::allValid(const HeldDocument& document) {
  const std::size_t n = document.recs.size();
  if (recs_.size() != n) recs_.assign(n, Rec{});
  for (auto& rec : recs_) rec.valid = true;
}

namespace {

// Writes a list from the kept texts, writing (and keeping) the missing ones.
const Json& valueOf(const Json& item) { return item; }
const Json& valueOf(const RecordPtr& item) { return *item; }

template <typename List, typename Text>
void writeList(std::string& out, const List& list, std::vector<Text>& kept, std::string& (*textOf)(Text&)) {
  out.push_back('[');
  std::size_t i = 0;
  for (const auto& item : list) {
    if (i > 0) out.push_back(',');
    std::string& text = textOf(kept[i]);
    if (text.empty()) appendJson(text, valueOf(item));
    out += text;
    ++i;
  }
  out.push_back(']');
}

std::string& recText(DocumentTexts::Rec& rec) { return rec.text; }
std::string& plainText(std::string& text) { return text; }

// Writes the missing texts of a list; answers the bytes the list takes.
template <typename List, typename Text>
std::size_t fillList(const List& list, std::vector<Text>& kept, std::string& (*textOf)(Text&)) {
  std::size_t size = 2, i = 0;
  for (const auto& item : list) {
    std::string& text = textOf(kept[i++]);
    if (text.empty()) appendJson(text, valueOf(item));
    size += text.size() + 1;
  }
  return size;
}

}  // namespace

std::string DocumentTexts::write(const HeldDocument& held) {
  const Json& document = held.shell;
  if (!document.is_object()) return stringify(document);
  // Every entry's text first, then the whole in one string of its size (a
  // string grown as it is written would need half as much again).
  std::size_t size = 2;
  std::string scratch;
  for (auto it = document.begin(); it != document.end(); ++it) {
    const Json& value = it.value();
    const std::string& key = it.key();
    size += key.size() + 4;
    if (value.is_array() && key == "recs") {
      if (recs_.size() != held.recs.size()) recs_.assign(held.recs.size(), Rec{});
      size += fillList(held.recs, recs_, &recText);
    } else if (value.is_array() && key == "bodies") {
      if (bodies_.size() != value.size()) bodies_.assign(value.size(), std::string());
      size += fillList(value, bodies_, &plainText);
    } else if (value.is_array() && key == "activity") {
      activity_.resize(value.size());
      size += fillList(value, activity_, &plainText);
    } else {
      scratch.clear();
      appendJson(scratch, value);
      size += scratch.size();
    }
  }
  std::string out;
  out.reserve(std::max(size, lastSize_) + 16);
  out.push_back('{');
  bool first = true;
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (!first) out.push_back(',');
    first = false;
    appendQuoted(out, it.key());
    out.push_back(':');
    const Json& value = it.value();
    const std::string& key = it.key();
    if (!value.is_array()) {
      appendJson(out, value);
    } else if (key == "recs") {
      // The records are kept apart from the document.
      if (recs_.size() != held.recs.size()) recs_.assign(held.recs.size(), Rec{});
      writeList(out, held.recs, recs_, &recText);
    } else if (key == "bodies") {
      if (bodies_.size() != value.size()) bodies_.assign(value.size(), std::string());
      writeList(out, value, bodies_, &plainText);
    } else if (key == "activity") {
      // Entries are only ever appended (and taken back from the end).
      activity_.resize(value.size());
      writeList(out, value, activity_, &plainText);
    } else {
      appendJson(out, value);
    }
  }
  out.push_back('}');
  lastSize_ = out.size();
  return out;
}

}  // namespace sarn::session

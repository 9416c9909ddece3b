#pragma once
// Record shapes as data: a tree of `Shape` nodes built once at start-up and
// walked per value. A walk reports issues as "{path}: {message}" and stops
// collecting after a limit, so a broken record costs no more than a good one.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.h"

namespace sarn::schema {

struct Issue {
  std::string path;     // field path joined by dots ("task.status", "lines.0.qty")
  std::string message;  // what is wrong
  bool rule = false;    // a named rule's own sentence rather than a shape mismatch

  // "{path}: {message}", or the message alone at the top level.
  std::string text() const { return path.empty() ? message : path + ": " + message; }
};

// The issues of one walk, at most `limit` of them, with the current path.
class Issues {
 public:
  explicit Issues(std::size_t limit = 3) : limit_(limit) {}
  bool full() const { return list_.size() >= limit_; }
  bool empty() const { return list_.empty(); }
  std::size_t size() const { return list_.size(); }
  const std::vector<Issue>& list() const { return list_; }

  void add(std::string message, bool rule = false);
  // Adds an issue one level below the current path.
  void addAt(std::string_view key, std::string message, bool rule = false);
  void push(std::string_view key) { path_.emplace_back(key); }
  void push(std::size_t index) { path_.emplace_back(index); }
  void pop() { path_.pop_back(); }
  std::string pathText() const;

 private:
  std::size_t limit_;
  std::vector<Issue> list_;
  std::vector<std::variant<std::string_view, std::size_t>> path_;
};

using TextRule = bool (*)(std::string_view);
// A check over a whole value whose base kind already matched; adds issues.
using Refine = void (*)(const Json& value, Issues& issues);

enum class Kind { Any, String, Bool, True, Number, Enum, List, Object, Custom };

struct Shape;

struct Field {
  std::string name;
  const Shape* shape = nullptr;
  bool optional = false;
};

struct Shape {
  Kind kind = Kind::Any;
  bool nullable = false;
  // String: UTF-16 length limits (after trimming when `trimmed`), a text rule.
  std::size_t minLen = 0;
  std::size_t maxLen = SIZE_MAX;
  bool trimmed = false;
  TextRule rule = nullptr;
  std::string ruleMessage;
  bool namedRule = false;  // the rule's message is a sentence of its own (Issue::rule)
  // Number
  bool integer = false;
  bool positive = false;  // above 0
  bool hasMin = false, hasMax = false;
  double min = 0, max = 0;
  // Enum of strings
  std::vector<std::string> values;
  // List
  const Shape* item = nullptr;
  std::size_t minItems = 0;
  std::size_t maxItems = SIZE_MAX;
  // Object: fields in the order they are checked; other keys are allowed.
  std::vector<Field> fields;
  // Open-addressing index from a key to its position in `fields` (-1: free),
  // so an object is matched in one pass over its own keys.
  std::vector<int> keySlots;
  // The position of `key` in `fields`, or -1.
  int fieldIndex(std::string_view key) const;
  // Runs when the value's own kind matched and no issue was found inside it;
  // for Kind::Custom it is the whole check.
  Refine refine = nullptr;
};

// Walks `value` against `shape`, adding issues under the current path.
void check(const Shape& shape, const Json& value, Issues& issues);

// Builders. Every shape lives for the life of the program.
class Builder {
 public:
  explicit Builder(Kind kind) { s_.kind = kind; }
  Builder& nullable() { s_.nullable = true; return *this; }
  Builder& len(std::size_t min, std::size_t max) { s_.minLen = min; s_.maxLen = max; return *this; }
  Builder& maxLen(std::size_t max) { s_.maxLen = max; return *this; }
  Builder& trimmed() { s_.trimmed = true; return *this; }
  Builder& rule(TextRule r, std::string message) { s_.rule = r; s_.ruleMessage = std::move(message); return *this; }
  Builder& namedRule(TextRule r, std::string message) { rule(r, std::move(message)); s_.namedRule = true; return *this; }
  Builder& range(double min, double max) { s_.hasMin = s_.hasMax = true; s_.min = min; s_.max = max; return *this; }
  Builder& atLeast(double min) { s_.hasMin = true; s_.min = min; return *this; }
  Builder& positive() { s_.positive = true; return *this; }
  Builder& items(std::size_t min, std::size_t max) { s_.minItems = min; s_.maxItems = max; return *this; }
  Builder& refine(Refine r) { s_.refine = r; return *this; }
  operator const Shape*() const;  // NOLINT: builders read as shapes in tables

 private:
  friend Builder str();
  friend Builder integer();
  friend Builder number();
  friend Builder oneOf(std::vector<std::string>);
  friend Builder listOf(const Shape*);
  friend Builder object(std::vector<Field>);
  Shape s_;
};

Builder any();
Builder str();
Builder boolean();
Builder literalTrue();
Builder integer();
Builder number();
Builder oneOf(std::vector<std::string> values);
Builder listOf(const Shape* item);
Builder object(std::vector<Field> fields);
Builder custom(Refine check);

inline Field req(std::string name, const Shape* shape) { return Field{std::move(name), shape, false}; }
inline Field opt(std::string name, const Shape* shape) { return Field{std::move(name), shape, true}; }

// The JSON kind word of a value: string, number, boolean, array, object, null.
const char* kindWord(const Json& value);
// A number that is integral (JSON has one number kind; 2.0 counts as 2).
bool isIntegral(const Json& value);

}  // namespace sarn::schema

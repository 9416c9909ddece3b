/*
 * Checks a JSON value against a tree of Shape nodes and collects what is wrong, each issue with
 * its field path. A Builder describes a shape and stores it when converted to a pointer: a copy
 * goes into one shared arena, where an object shape also gets its key index. A walk starts in
 * check, which recurses into list entries and object fields, pushing a path segment before each
 * descent and popping it after. Once the Issues object is full, the walk unwinds without testing
 * more.
 */
#include "schemas/shape.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

#include "schemas/text_rules.h"

namespace sarn::schema {

// Drops the issue silently once the limit is reached. The path is turned into text here, so a
// stored issue does not depend on the key views in path_.
void Issues::add(std::string message, bool rule) {
  if (full()) return;
  list_.push_back(Issue{pathText(), std::move(message), rule});
}

void Issues::addAt(std::string_view key, std::string message, bool rule) {
  push(key);
  add(std::move(message), rule);
  pop();
}

std::string Issues::pathText() const {
  std::string out;
  for (const auto& seg : path_) {
    if (!out.empty()) out += '.';
    if (const auto* key = std::get_if<std::string_view>(&seg)) out.append(*key);
    else out += std::to_string(std::get<std::size_t>(seg));
  }
  return out;
}

const char* kindWord(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "null";
  }
}

bool isIntegral(const Json& v) {
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  double d = v.get<double>();
  // Infinity equals its own floor, so the finiteness test is what refuses it. 2.0 passes and 2.5
  // does not.
  return std::isfinite(d) && std::floor(d) == d;
}

namespace {

// A deque keeps its elements in place when it grows at the end, so shape pointers handed out
// earlier stay valid; a vector could move them.
std::deque<Shape>& arena() {
  static std::deque<Shape> shapes;
  return shapes;
}

std::string num(double v) { return numberText(v); }

// Also the size of the array of found fields in check, so buildKeyIndex has to refuse larger
// shapes before one can be walked.
constexpr std::size_t kMaxFields = 64;

std::size_t keyHash(std::string_view k) {
  std::size_t h = k.size();
  for (char c : k) h = h * 131 + static_cast<unsigned char>(c);
  // The low bits of a product depend only on the low bits of its factors, so the shift brings
  // better mixed bits down to where the slot mask reads.
  return h * 0x9E3779B97F4A7C15ull >> 20;
}

void buildKeyIndex(Shape& s) {
  if (s.fields.size() > kMaxFields) throw std::logic_error("schema: an object shape has too many fields");
  // The size is a power of two, so a mask can replace a modulo, and at least four times the field
  // count, so a free slot remains to end each probe. Ten fields need 40 slots and get 64.
  std::size_t size = 8;
  while (size < s.fields.size() * 4) size *= 2;
  s.keySlots.assign(size, -1);
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    // Field names must be distinct: a lookup stops at the first of two equal names and would not
    // reach the second.
    std::size_t slot = keyHash(s.fields[i].name) & (size - 1);
    while (s.keySlots[slot] >= 0) slot = (slot + 1) & (size - 1);
    s.keySlots[slot] = static_cast<int>(i);
  }
}

const char* wantWord(Kind kind) {
  switch (kind) {
    case Kind::String: case Kind::Enum: return "string";
    case Kind::Bool: case Kind::True: return "boolean";
    case Kind::Number: return "number";
    case Kind::List: return "array";
    case Kind::Object: return "object";
    default: return "value";
  }
}

bool kindMatches(Kind kind, const Json& v) {
  switch (kind) {
    case Kind::String: case Kind::Enum: return v.is_string();
    case Kind::Bool: case Kind::True: return v.is_boolean();
    case Kind::Number: return v.is_number();
    case Kind::List: return v.is_array();
    case Kind::Object: return v.is_object();
    default: return true;
  }
}

void checkString(const Shape& s, const std::string& text, Issues& issues) {
  // Both the length limits and the rule see the trimmed view. A length failure returns early, so
  // the rule runs only on text within the limits.
  std::string_view view = s.trimmed ? textrule::trimJs(text) : std::string_view(text);
  if (s.minLen > 0 || s.maxLen != SIZE_MAX) {
    if (!textrule::lengthWithin(view, s.minLen, s.maxLen)) {
      if (textrule::utf16Length(view) < s.minLen)
        issues.add(s.minLen == 1 ? "Must not be empty"
                                 : "Must be at least " + std::to_string(s.minLen) + " characters");
      else
        issues.add("Must be at most " + std::to_string(s.maxLen) + " characters");
      return;
    }
  }
  if (s.rule && !s.rule(view)) issues.add(s.ruleMessage, s.namedRule);
}

void checkNumber(const Shape& s, const Json& v, Issues& issues) {
  if (s.integer && !isIntegral(v)) {
    issues.add("Expected a whole number");
    return;
  }
  double d = v.get<double>();
  // The chain gives at most one issue: for a positive shape, 0 gets the first message and the
  // range is not looked at.
  if (s.positive && !(d > 0)) issues.add("Must be more than 0");
  else if (s.hasMin && d < s.min) issues.add("Must be at least " + num(s.min));
  else if (s.hasMax && d > s.max) issues.add("Must be at most " + num(s.max));
}

void checkEnum(const Shape& s, const std::string& text, Issues& issues) {
  for (const auto& v : s.values)
    if (v == text) return;
  std::string msg = "Must be one of ";
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (i) msg += ", ";
    msg += s.values[i];
  }
  issues.add(std::move(msg));
}

}  // namespace

void check(const Shape& s, const Json& v, Issues& issues) {
  if (issues.full()) return;
  if (s.kind == Kind::Any) return;
  // A null accepted here skips refine as well, for Custom shapes too.
  if (v.is_null() && s.nullable) return;
  if (s.kind == Kind::Custom) {
    s.refine(v, issues);
    return;
  }
  // Leaving on a mismatch keeps the typed reads below, and refine, from meeting a value of another
  // kind.
  if (!kindMatches(s.kind, v)) {
    issues.add(std::string("Expected ") + wantWord(s.kind) + (s.nullable ? " or null" : "") +
               ", received " + kindWord(v));
    return;
  }
  // Earlier issues may belong to other parts of the record, so the final test compares with this
  // count to see whether this value added one.
  const std::size_t before = issues.size();
  switch (s.kind) {
    case Kind::String: checkString(s, v.get_ref<const std::string&>(), issues); break;
    case Kind::True:
      if (!v.get<bool>()) issues.add("Expected true");
      break;
    case Kind::Number: checkNumber(s, v, issues); break;
    case Kind::Enum: checkEnum(s, v.get_ref<const std::string&>(), issues); break;
    case Kind::List: {
      const std::size_t n = v.size();
      if (n < s.minItems) {
        issues.add(s.minItems == 1 ? "Must not be empty"
                                   : "Must have at least " + std::to_string(s.minItems) + " entries");
        return;
      }
      if (n > s.maxItems) {
        issues.add("Must have at most " + std::to_string(s.maxItems) + " entries");
        return;
      }
      if (s.item && s.item->kind != Kind::Any) {
        std::size_t i = 0;
        for (const auto& el : v) {
          issues.push(i++);
          check(*s.item, el, issues);
          issues.pop();
          if (issues.full()) return;
        }
      }
      break;
    }
    case Kind::Object: {
      // One pass over the object's own keys finds every field it has.
      const Json* found[kMaxFields] = {};
      for (const auto& [key, value] : v.get_ref<const Json::object_t&>()) {
        int i = s.fieldIndex(key);
        if (i >= 0) found[i] = &value;
      }
      // Going through the fields rather than the keys reports issues in schema order and notices
      // absent fields. A key holding null counts as found, so even an optional field then goes
      // through check.
      for (std::size_t i = 0; i < s.fields.size(); ++i) {
        const Field& f = s.fields[i];
        if (!found[i] && f.optional) continue;
        issues.push(f.name);
        if (!found[i]) issues.add("Required");
        else check(*f.shape, *found[i], issues);
        issues.pop();
        if (issues.full()) return;
      }
      break;
    }
    default: break;
  }
  if (s.refine && issues.size() == before) s.refine(v, issues);
}

// Probes from the hashed slot until the key or a free slot turns up. The hash and the step must
// stay the same as in buildKeyIndex, or stored names would be missed.
int Shape::fieldIndex(std::string_view key) const {
  if (keySlots.empty()) return -1;
  const std::size_t mask = keySlots.size() - 1;
  for (std::size_t slot = keyHash(key) & mask;; slot = (slot + 1) & mask) {
    const int i = keySlots[slot];
    if (i < 0) return -1;
    if (fields[static_cast<std::size_t>(i)].name == key) return i;
  }
}

// Each conversion stores another copy, so keep the pointer rather than converting repeatedly.
// Later changes to the Builder do not reach a stored shape.
Builder::operator const Shape*() const {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  arena().push_back(s_);
  Shape& shape = arena().back();
  if (shape.kind == Kind::Object) buildKeyIndex(shape);
  return &shape;
}

Builder any() { return Builder(Kind::Any); }
Builder str() { return Builder(Kind::String); }
Builder boolean() { return Builder(Kind::Bool); }
Builder literalTrue() { return Builder(Kind::True); }
Builder integer() {
  Builder b(Kind::Number);
  b.s_.integer = true;
  return b;
}
Builder number() { return Builder(Kind::Number); }
Builder oneOf(std::vector<std::string> values) {
  Builder b(Kind::Enum);
  b.s_.values = std::move(values);
  return b;
}
Builder listOf(const Shape* item) {
  Builder b(Kind::List);
  b.s_.item = item;
  return b;
}
Builder object(std::vector<Field> fields) {
  Builder b(Kind::Object);
  b.s_.fields = std::move(fields);
  return b;
}
Builder custom(Refine check) { return Builder(Kind::Custom).refine(check); }

}  // namespace sarn::schema

/*
 * Runs two kinds of search over a text and stops at the first hit. idNumberIn leaves at once when
 * there is no digit, then tries the pattern table, and last takes runs of 13 digits, which count
 * only if personalNumberValid accepts them. The regexes are compiled on the first call that gets
 * past the digit test and kept for later ones.
 */
#include "ops/id_numbers.h"

#include <memory>
#include <vector>

#include "unicode/text_services.h"

namespace sarn::ops {

namespace {
struct IdPattern {
  const char* source;
  bool caseInsensitive;
};

const IdPattern kPatterns[] = {
    // passport / ID-card number
    {R"((?:passport|potn(?:i|ega) list|osebn(?:a|e) izkaznic|ID[- ]card|identity card)\p{L}*(?:\s+(?:no|number|št|številka))?\.?\s*(?:[:#]\s*)?[A-Z]{0,2}\s?\d(?:\s?\d){5,8}(?!\d))",
     true},
    // personal tax number
    {R"((?:davčn\p{L}* (?:številk\p{L}*|št)|(?<![\p{L}\d])DŠ(?![\p{L}\d])|ID za DDV|VAT ID|tax number|tax no|tax[\s_-]?id)[\s|:.#=-]*(?:SI[\s-]?)?\d(?:[\s.]?\d){7}(?!\d))",
     true},
    // registration number
    {R"((?:matičn\p{L}* (?:številk\p{L}*|št)|(?<![\p{L}\d])MŠ(?![\p{L}\d])|registration number|reg\. no)[\s|:.#=-]*\d(?:[\s.]?\d){6,9}(?!\d))",
     true},
    // VAT ID: SI and eight digits, case-sensitive
    {R"((?<![\p{L}\d])SI[\s-]?\d{8}(?!\d))", false},
    // a number after its key
    {R"((?<![\p{L}\d])(?:taxNo|regNo|taxId|davčn\p{L}*|matičn\p{L}*)[\s"'`:=|]*(?:SI[\s-]?)?\d(?:\s?\d){4,})",
     true},
};

// Takes single spaces or dashes between digits; the lookarounds keep 13 digits of a longer run
// from matching.
const char* kPersonalNumber = R"((?<!\d[\s-]?)\d(?:[\s-]?\d){12}(?![\s-]?\d))";
}  // namespace

bool personalNumberValid(const std::string& digits) {
  if (digits.size() != 13) return false;
  int d[13];
  for (int i = 0; i < 13; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    d[i] = digits[i] - '0';
  }
  int day = d[0] * 10 + d[1], month = d[2] * 10 + d[3];
  if (day < 1 || day > 31 || month < 1 || month > 12) return false;
  static const int weights[12] = {7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += d[i] * weights[i];
  // A sum of 95 leaves 7, so the control digit is 4; 99 leaves 0, which gives 11 and is written 0;
  // 100 leaves 1, which gives 10, and no single digit fits, so the number is refused.
  int control = 11 - sum % 11;
  if (control == 11) control = 0;
  return control != 10 && control == d[12];
}

bool idNumberIn(const std::string& text) {
  // Every pattern needs a digit; most texts have none.
  bool digit = false;
  for (char c : text)
    if (c >= '0' && c <= '9') {
      digit = true;
      break;
    }
  if (!digit) return false;
  static const auto compiled = [] {
    std::vector<unicode::Regex> list;
    for (const auto& p : kPatterns)
      list.emplace_back(p.source, p.caseInsensitive ? unicode::Regex::IgnoreCase : unicode::Regex::None);
    return list;
  }();
  static const unicode::Regex personal(kPersonalNumber);
  for (const auto& re : compiled)
    if (re.test(text)) return true;
  for (const auto& span : personal.findAll(text)) {
    // Separators are dropped, as the check wants exactly 13 digits.
    std::string digits;
    for (char c : std::string_view(text).substr(span.start, span.end - span.start))
      if (c >= '0' && c <= '9') digits += c;
    if (personalNumberValid(digits)) return true;
  }
  return false;
}

}  // namespace sarn::ops

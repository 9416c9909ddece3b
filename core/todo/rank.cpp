#include "todo/rank.h"

#include <stdexcept>

#include "ops/support.h"

namespace sarn::todo {
namespace {

constexpr char kZero = '0';
constexpr char kTop = 'z';
const std::string kSmallestInteger = "A" + std::string(26, '0');

int digitValue(char c) {
  auto pos = kRankDigits.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// The length includes the head and grows away from the middle: 'a' and 'Z' give 2, 'b' and 'Y'
// give 3, 'z' and 'A' give 27. Because longer integers above the middle have higher heads, and
// longer ones below it lower heads, byte order stays numeric order.
std::size_t integerLength(char head) {
  if (head >= 'a' && head <= 'z') return static_cast<std::size_t>(head - 'a') + 2;
  if (head >= 'A' && head <= 'Z') return static_cast<std::size_t>('Z' - head) + 2;
  throw std::invalid_argument(std::string("invalid rank head ") + head);
}

std::string integerPart(std::string_view key) {
  if (key.empty()) throw std::invalid_argument("invalid rank ");
  const std::size_t n = integerLength(key[0]);
  if (n > key.size()) throw std::invalid_argument("invalid rank " + std::string(key));
  return std::string(key.substr(0, n));
}

void validate(std::string_view key) {
  if (key == kSmallestInteger) throw std::invalid_argument("invalid rank " + std::string(key));
  const std::string i = integerPart(key);
  for (char c : key)
    if (digitValue(c) < 0) throw std::invalid_argument("invalid rank " + std::string(key));
  // With a trailing zero allowed, "a1" and "a10" would be neighbours with no key between them.
  if (key.size() > i.size() && key.back() == kZero) throw std::invalid_argument("invalid rank " + std::string(key));
}

// The midpoint of two fractions a < b; without `b` there is no upper end.
std::string midpoint(std::string_view a, std::optional<std::string_view> b) {
  if (b && b->empty()) b.reset();
  if (b) {
    // A missing digit of `a` reads as 0, so "" and "0V" share the prefix "0". The rest, "" and
    // "V", gives digit (0 + 31 + 1) / 2 = 16, and the result is "0G".
    std::size_t n = 0;
    while (n < b->size() && (n < a.size() ? a[n] : kZero) == (*b)[n]) ++n;
    if (n > 0) {
      std::string_view restA = n < a.size() ? a.substr(n) : std::string_view();
      return std::string(b->substr(0, n)) + midpoint(restA, b->substr(n));
    }
  }
  const int da = a.empty() ? 0 : digitValue(a[0]);
  const int db = b ? digitValue((*b)[0]) : static_cast<int>(kRankDigits.size());
  if (db - da > 1) return std::string(1, kRankDigits[static_cast<std::size_t>((da + db + 1) / 2)]);
  // The first digits are neighbours here. Between "1" and "2V" the single digit "2" fits; between
  // "1" and "2" the result keeps "1" and continues behind it, giving "1V".
  if (b && b->size() > 1) return std::string(b->substr(0, 1));
  return std::string(1, kRankDigits[static_cast<std::size_t>(da)]) +
         midpoint(a.empty() ? std::string_view() : a.substr(1), std::nullopt);
}

std::optional<std::string> increment(const std::string& x) {
  std::string digits = x.substr(1);
  char head = x[0];
  bool carry = true;
  for (std::size_t i = digits.size(); carry && i-- > 0;) {
    const int d = digitValue(digits[i]) + 1;
    if (d == static_cast<int>(kRankDigits.size())) {
      digits[i] = kZero;
    } else {
      digits[i] = kRankDigits[static_cast<std::size_t>(d)];
      carry = false;
    }
  }
  if (!carry) return head + digits;
  if (head == 'Z') return std::string("a") + kZero;
  if (head == 'z') return std::nullopt;
  // The carry ran past the first digit, so the head moves and the length with it: "az" becomes
  // "b00", one digit longer, and "Yzz" becomes "Z0", one shorter.
  const char next = static_cast<char>(head + 1);
  if (next > 'a')
    digits.push_back(kZero);
  else
    digits.pop_back();
  return next + digits;
}

std::optional<std::string> decrement(const std::string& x) {
  std::string digits = x.substr(1);
  char head = x[0];
  bool borrow = true;
  for (std::size_t i = digits.size(); borrow && i-- > 0;) {
    const int d = digitValue(digits[i]) - 1;
    if (d == -1) {
      digits[i] = kTop;
    } else {
      digits[i] = kRankDigits[static_cast<std::size_t>(d)];
      borrow = false;
    }
  }
  if (!borrow) return head + digits;
  if (head == 'a') return std::string("Z") + kTop;
  if (head == 'A') return std::nullopt;
  // The mirror of increment: "Z0" becomes "Yzz" and "b00" becomes "az".
  const char prev = static_cast<char>(head - 1);
  if (prev < 'Z')
    digits.push_back(kTop);
  else
    digits.pop_back();
  return prev + digits;
}

std::string between(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  if (a) validate(*a);
  if (b) validate(*b);
  if (a && b && !(*a < *b)) b.reset();
  if (!a) {
    if (!b) return std::string("a") + kZero;
    const std::string ib = integerPart(*b);
    const std::string_view fb = b->substr(ib.size());
    if (ib == kSmallestInteger) return ib + midpoint("", fb);
    // Dropping the fraction already gives a smaller key: "a0" lies below "a0V".
    if (ib.size() < b->size()) return ib;
    auto res = decrement(ib);
    if (!res) throw std::invalid_argument("rank underflow");
    // The smallest integer alone is never a key; below the next one the room
    // is in its fraction.
    if (*res == kSmallestInteger) return *res + midpoint("", std::nullopt);
    return *res;
  }
  const std::string ia = integerPart(*a);
  const std::string_view fa = a->substr(ia.size());
  if (!b) {
    auto i = increment(ia);
    return i ? *i : ia + midpoint(fa, std::nullopt);
  }
  const std::string ib = integerPart(*b);
  const std::string_view fb = b->substr(ib.size());
  if (ia == ib) return ia + midpoint(fa, fb);
  auto i = increment(ia);
  if (!i) throw std::invalid_argument("rank overflow");
  // From "a1" to "a3" this gives "a2". From "a1V" to "a2" the next integer is not below `b`, so
  // the fraction grows instead and gives "a1l".
  if (*i < *b) return *i;
  return ia + midpoint(fa, std::nullopt);
}

}  // namespace

bool isValidRank(std::string_view key) {
  if (key.empty() || key.size() > kMaxRankLength) return false;
  try {
    validate(key);
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

std::string rankBetween(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  std::string key = between(a, b);
  // A fraction grows by about one digit per halving; past the stored limit
  // the key would be refused when the vault is saved, so refuse it here.
  if (key.size() > kMaxRankLength) throw std::invalid_argument("rank too long");
  return key;
}

std::string implicitRank(std::string_view id) {
  std::string_view key = id.substr(id.find(':') == std::string_view::npos ? 0 : id.find(':') + 1);
  std::string digits;
  for (char c : key) {
    if (digits.size() == 26) break;
    digits.push_back(digitValue(c) < 0 ? kZero : c);
  }
  digits.resize(26, kZero);
  // The closing "V" keeps the fraction from ending in "0", so the 29 characters form a valid key.
  // "item:ab-1" starts with "a0ab01".
  return "a0" + digits + "V";
}

std::string effectiveRank(const Json& item) {
  const Json& rank = ops::util::member(ops::util::member(item, "task"), "rank");
  if (rank.is_string() && isValidRank(rank.get<std::string>())) return rank.get<std::string>();
  return implicitRank(ops::util::stringMember(item, "id"));
}

bool rankedBefore(const Json& a, const Json& b) {
  const std::string ra = effectiveRank(a), rb = effectiveRank(b);
  if (ra != rb) return ra < rb;
  return ops::util::stringMember(a, "id") < ops::util::stringMember(b, "id");
}

std::string firstRank(const VaultState& state) {
  std::optional<std::string> smallest;
  for (const auto& rec : recordsOfType(state, "item")) {
    if (!ops::util::member(*rec, "task").is_object()) continue;
    std::string r = effectiveRank(*rec);
    if (!smallest || r < *smallest) smallest = std::move(r);
  }
  if (!smallest) return rankBetween(std::nullopt, std::nullopt);
  return rankBetween(std::nullopt, std::string_view(*smallest));
}

}  // namespace sarn::todo

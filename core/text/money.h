#pragma once
// Money is a whole number of euro cents; hours are decimal. Both are written
// with a decimal comma, "." between thousands and the euro sign behind:
// 1.234,56 € and 2,5 h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarn {

struct MoneyTextOptions {
  bool whole = false;     // drop the cents (not rounded)
  bool sign = false;      // "+" before a positive amount
  bool noSymbol = false;  // leave out " €"
};

// "1.234,56 €", "−0,05 €" (with the minus sign U+2212).
std::string moneyText(double cents, const MoneyTextOptions& options = {});

// "2,5 h", "2 h", "1,33 h"; with `oneDecimal` exactly one decimal ("2,0 h").
std::string hoursText(double hours, bool oneDecimal = false);

// Cents of a typed amount ("1.234,56", "1,234.56", "12,5", "−12 €"), or
// nothing. Amounts beyond what a number holds exactly give nothing.
std::optional<std::int64_t> parseMoney(std::string_view input);
// Cents of an amount given as a number of euros.
std::optional<std::int64_t> parseMoney(double euros);

}  // namespace sarn

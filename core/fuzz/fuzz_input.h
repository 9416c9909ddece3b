#pragma once
// Shared helpers of the text fuzz targets: a reference day chosen by the
// input (any real day from year 1 to 9999) and the text that follows it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/dates.h"

namespace sarn::fuzz {

struct Input {
  std::string today;
  std::string_view text;
  std::uint8_t selector = 0;
};

inline Input split(const std::uint8_t* data, std::size_t size) {
  Input in;
  std::uint32_t day = 0;
  for (std::size_t i = 0; i < 3 && i < size; ++i) day = day << 8 | data[i];
  const std::size_t used = size < 4 ? size : 4;
  in.selector = size > 3 ? data[3] : 0;
  // 1 Jan 0001 plus up to 3 652 058 days stays within 9999-12-31.
  const std::int64_t first = daysFromCivil(1, 1, 1);
  const CivilDate c = civilFromDays(first + static_cast<std::int64_t>(day % 3652059));
  in.today = makeDate(c.y, static_cast<int>(c.m), static_cast<int>(c.d));
  in.text = std::string_view(reinterpret_cast<const char*>(data) + used, size - used);
  return in;
}

}  // namespace sarn::fuzz

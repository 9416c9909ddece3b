// Native backend of the local-time rules: the C library's mktime, which reads
// the TZ variable and the system zone database. (The `_icu` suffix keeps this
// file out of the WebAssembly build, where the web view's Date answers.)
#include <ctime>

#include "text/dates.h"
#include "text/local_time.h"

namespace sarn::localtime {

int utcOffsetMinutes(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  const std::time_t epoch = std::mktime(&t);
  // mktime normalises `t` to the local reading of `epoch`; the difference
  // between that reading taken as UTC and the instant is the offset.
  const long long local = daysFromCivil(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1),
                                        static_cast<unsigned>(t.tm_mday)) *
                              86400LL +
                          t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
  return static_cast<int>((local - static_cast<long long>(epoch)) / 60);
}

}  // namespace sarn::localtime

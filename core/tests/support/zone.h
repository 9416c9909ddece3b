#pragma once
// Sets the process's time zone for a test's lifetime and restores it after.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace sarn::testing {

class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    use(zone);
  }
  ~ZoneGuard() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

  static void use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace sarn::testing

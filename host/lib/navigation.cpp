/*
 * Decides which addresses the window may load. Object URLs are matched by the text after "blob:",
 * because parseOrigin refuses opaque addresses; everything else is parsed and compared by scheme,
 * host and port. What matches neither path is refused.
 */
#include "navigation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "origins.h"

namespace sarn::host {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

bool isDevOrigin(const UrlOrigin& origin) {
  return origin.scheme == "http" && origin.host == "localhost" && origin.port == 5173u &&
         !origin.hasUserInfo;
}

}  // namespace

bool NavigationFilter::allows(std::string_view url) const {
  if (startsWithNoCase(url, "blob:")) {
    // Object URLs the interface makes itself, such as backup downloads.
    const std::string_view inner = url.substr(5);
    const std::array<std::string, 4> origins = {
        std::string(kAppScheme) + "://" + std::string(kLocalHostName) + "/",
        "http://" + std::string(kAppHostName) + "/",
        "https://" + std::string(kAppHostName) + "/",
        std::string(kDevServerOrigin) + "/",
    };
    const std::size_t count = devMode ? origins.size() : origins.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const bool webForm = i == 1 || i == 2;
      if (webForm && !forms.web) continue;
      if (startsWithNoCase(inner, origins[i])) return true;
    }
    return false;
  }

  const auto origin = parseOrigin(url);
  if (!origin || origin->hasUserInfo) return false;
  // Must come before the port check, since the development origin carries port 5173 and would be
  // refused there.
  if (devMode && isDevOrigin(*origin)) return true;
  if (origin->port) return false;
  if (origin->scheme == kAppScheme || origin->scheme == kAssetScheme) {
    return origin->host == kLocalHostName;
  }
  if (origin->scheme == "http" || origin->scheme == "https") {
    return forms.web && (origin->host == kAppHostName || origin->host == kAssetHostName);
  }
  return false;
}

}  // namespace sarn::host

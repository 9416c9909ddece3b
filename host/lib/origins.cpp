/*
 * Splits an address into scheme, host, port and user info, and tests the result against the app
 * origin. Parsing is strict: an address it cannot split gives nothing, which isAppOrigin treats as
 * a refusal. Lower-casing here lets callers compare with the constants directly.
 */
#include "origins.h"

#include <algorithm>
#include <cctype>

namespace sarn::host {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool isSchemeChar(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<UrlOrigin> parseOrigin(std::string_view url) {
  // The unsigned type matters: where plain char is signed, bytes from 0x80 up would be negative
  // and count as control characters.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!isSchemeChar(url[i], i == 0)) return std::nullopt;
  }
  if (url.substr(colon + 1, 2) != "//") return std::nullopt;

  UrlOrigin origin;
  origin.scheme = lower(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 3);
  // A backslash ends the authority as a slash does in web addresses, so
  // "http://sarn.localhost\@evil" is read the way a browser reads it.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    origin.hasUserInfo = true;
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  const auto portColon = authority.rfind(':');
  // A colon with a ] after it belongs to a bracketed IPv6 host. "[::1]" therefore has no port,
  // while "[::1]:80" gives host "[::1]" and port 80.
  if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
    const std::string_view digits = authority.substr(portColon + 1);
    host = authority.substr(0, portColon);
    // A colon with nothing after it, as in "localhost:", counts as no port.
    if (!digits.empty()) {
      // Five digits reach at most 99999, so the sum cannot overflow before the range check.
      if (digits.size() > 5) return std::nullopt;
      unsigned port = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + static_cast<unsigned>(c - '0');
      }
      if (port > 65535) return std::nullopt;
      origin.port = port;
    }
  }
  if (host.empty()) return std::nullopt;
  origin.host = lower(host);
  return origin;
}

bool isAppOrigin(std::string_view url, OriginForms forms) {
  const auto origin = parseOrigin(url);
  if (!origin || origin->port || origin->hasUserInfo) return false;
  if (origin->scheme == kAppScheme) return origin->host == kLocalHostName;
  if (origin->scheme == "http" || origin->scheme == "https") return forms.web && origin->host == kAppHostName;
  return false;
}

}  // namespace sarn::host

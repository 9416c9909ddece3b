#pragma once
// The addresses the host serves the interface under, and the address parser the
// navigation filter and the frame command's caller check share.
#include <optional>
#include <string>
#include <string_view>

namespace sarn::host {

// App origin in its three forms: the custom scheme the GTK shell serves
// (sarn://localhost), and the plain-web and secure-web forms a WebView2 shell
// serves (http://sarn.localhost, https://sarn.localhost).
inline constexpr std::string_view kAppScheme = "sarn";
inline constexpr std::string_view kLocalHostName = "localhost";
inline constexpr std::string_view kAppHostName = "sarn.localhost";
// Asset origin: reserved for files outside the embedded table. Nothing of ours
// is served there today, but the filter keeps treating it as local.
inline constexpr std::string_view kAssetScheme = "asset";
inline constexpr std::string_view kAssetHostName = "asset.localhost";

inline constexpr std::string_view kStartPage = "sarn://localhost/index.html";
// Development mode loads the interface from Vite's server instead.
inline constexpr std::string_view kDevServerOrigin = "http://localhost:5173";
inline constexpr std::string_view kDevStartPage = "http://localhost:5173/";

// The origin part of an absolute address. Scheme and host are lower-cased.
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::optional<unsigned> port;  // only when written in the address
  bool hasUserInfo = false;      // "user@host": never one of ours
};

// Splits an absolute hierarchical address ("scheme://authority/..."). Returns
// nothing for relative, opaque (data:, blob:, about:) or malformed addresses
// and for any address holding spaces or control characters.
std::optional<UrlOrigin> parseOrigin(std::string_view url);

// Which forms of the app origin the running shell serves itself. A shell that
// serves only its custom scheme (the GTK one) must not take the web forms for
// its own: there, nothing of ours answers at sarn.localhost, and since every
// *.localhost name points back to this machine, any local server could.
struct OriginForms {
  bool web = true;  // http://sarn.localhost and https://sarn.localhost
};

// True when `url` lies on the app origin in one of the forms the shell serves,
// without a port or user info. Asset and blob: addresses are not the app origin.
bool isAppOrigin(std::string_view url, OriginForms forms = {});

}  // namespace sarn::host

#pragma once
// Texts compiled in by the sarn-embed tool from real files (see CMakeLists.txt).
#include <string_view>

namespace sarn::host::text {

extern const std::string_view kContentSecurityPolicy;  // content-security-policy.txt
extern const std::string_view kCloseRequestScript;     // js/close-request.js
extern const std::string_view kTitlebarScript;         // titlebar/titlebar.js
extern const std::string_view kTitlebarTail;           // titlebar/tail.js

}  // namespace sarn::host::text

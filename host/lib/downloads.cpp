/*
 * Picks a plain file name and a free path for a download, and words the event that reports where
 * it went.
 */
#include "downloads.h"

#include <nlohmann/json.hpp>

namespace sarn::host {

std::string safeDownloadName(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  // Tested after the control characters are gone, because removing one from between two dots
  // leaves "..".
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::string freeDownloadPath(const std::string& folder, const std::string& name,
                             const std::function<bool(const std::string& path)>& exists) {
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string path = base + name;
  if (!exists(path)) return path;
  const auto dot = name.rfind('.');
  // "report.pdf" becomes "report (1).pdf", while ".profile" has its only dot at 0 and becomes
  // ".profile (1)".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  for (int n = 1;; ++n) {
    path = base + stem + " (" + std::to_string(n) + ")" + extension;
    if (!exists(path)) return path;
  }
}

std::string downloadSavedDetail(const std::string& path) {
  // A path need not be valid UTF-8, and dump throws on bad bytes by default; with replace they
  // become U+FFFD.
  return nlohmann::json{{"path", path}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace sarn::host

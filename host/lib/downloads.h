#pragma once
// Where a download from the page is saved: never over an existing file. The
// page names the file; the name is reduced to one plain file name first, so
// it can never point outside the download folder.
#include <functional>
#include <string>
#include <string_view>

namespace sarn::host {

// The last path component of `suggested`, without control characters; a name
// that is empty, "." or ".." becomes "download".
std::string safeDownloadName(std::string_view suggested);

// `folder`/`name` when no such file exists, else the first free of
// "stem (1).ext", "stem (2).ext" … (the extension is the part from the last
// "." of the name, unless the name starts with it).
std::string freeDownloadPath(const std::string& folder, const std::string& name,
                             const std::function<bool(const std::string& path)>& exists);

// The JSON text of the page event that tells where a download was saved.
std::string downloadSavedDetail(const std::string& path);

}  // namespace sarn::host

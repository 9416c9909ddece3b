#pragma once
// Saving the web view's page as a PDF with WebKitGTK's own print operation:
// GTK print settings aimed at a file, A4, no dialog.
#include <string>

#include <webkit2/webkit2.h>

#include "../lib/shell.h"

namespace sarn::host {

// Prints `view` to a free path for `name` in `folder` (never over a file) and
// calls `done` with that path, or with the error when printing failed.
void printViewToPdf(WebKitWebView* view, const std::string& folder, const std::string& name, PdfDone done);

}  // namespace sarn::host

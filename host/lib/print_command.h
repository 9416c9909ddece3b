#pragma once
// The print command `velto_print_pdf`: the page asks for itself to be saved as
// a PDF in the download folder. The page only suggests a file name; the host
// reduces it to one plain name ending in ".pdf" and picks a free path, so the
// page never chooses where anything is written.
#include <string>
#include <string_view>
#include <variant>

#include "config.h"
#include "shell.h"

namespace sarn::host {

inline constexpr std::string_view kPrintCommand = kPrintPdfCommand;
inline constexpr std::string_view kPrintCallerRefused = "Only the local main window can save itself as a PDF";

// Reads {name}: a plain file name of at most 120 characters ending in ".pdf",
// without path parts or control characters. The error is the bridge's argument
// error.
struct PrintArgs {
  std::string name;
};
std::variant<PrintArgs, std::string> decodePrintArgs(std::string_view argsJson);

// Checks the caller as the frame command does (the main window on the app
// origin), then has the shell print the page and answers {path}.
void printCommand(Shell& shell, const AppConfig& config, const InvokeRequest& request, const InvokeReply& reply);

}  // namespace sarn::host

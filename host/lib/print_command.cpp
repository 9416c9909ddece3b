/*
 * Handles the page's request to be saved as a PDF: decode the name, check the caller, then let the
 * shell print. Each path answers through the reply, the last one only when the shell reports its
 * result.
 */
#include "print_command.h"

#include <nlohmann/json.hpp>

#include "downloads.h"

namespace sarn::host {
namespace {

std::string printArgumentError(std::string_view detail) {
  return "invalid args for command " + std::string(kPrintCommand) + ": " + std::string(detail);
}

// The comparison is case-sensitive, and the size test refuses a bare ".pdf".
bool endsWithPdf(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
}

}  // namespace

std::variant<PrintArgs, std::string> decodePrintArgs(std::string_view argsJson) {
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return printArgumentError("expected an object with \"name\"");
  const auto it = args.find("name");
  if (it == args.end() || !it->is_string()) return printArgumentError("\"name\" must be a text");
  const auto& name = it->get_ref<const std::string&>();
  // A name that safeDownloadName would alter is refused, not silently changed, so the shell gets
  // exactly the name the page sent.
  if (name.size() > 120 || safeDownloadName(name) != name || !endsWithPdf(name) || name[0] == '.')
    return printArgumentError("\"name\" must be a plain file name ending in .pdf");
  return PrintArgs{name};
}

void printCommand(Shell& shell, const AppConfig& config, const InvokeRequest& request, const InvokeReply& reply) {
  const auto decoded = decodePrintArgs(request.argsJson);
  if (const auto* error = std::get_if<std::string>(&decoded)) {
    reply({false, *error});
    return;
  }
  // A caller whose address could not be read is refused like one without the grant.
  if (!request.url || !config.allowsCommand(kPrintCommand, request.label, *request.url)) {
    reply({false, std::string(kPrintCallerRefused)});
    return;
  }
  // The reply is captured by copy because the shell may finish after this function has returned
  // and its reference is gone.
  shell.printPdf(std::get<PrintArgs>(decoded).name, [reply](PdfResult result) {
    if (!result.ok) {
      reply({false, result.text});
      return;
    }
    reply({true, downloadSavedDetail(result.text)});
  });
}

}  // namespace sarn::host

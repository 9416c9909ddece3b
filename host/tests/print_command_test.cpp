/*
 * Checks the command that saves the page as a PDF. The arguments must hold one plain file name,
 * the caller must be the main window on the app origin, and only then is the shell asked to print.
 * The reply carries the path the shell reports, or its error text. The fake shell records the
 * names it receives and gives back a prepared result, so no PDF is written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_command.h"
#include "print_command.h"

namespace sarn::host {
extern const EmbeddedTable kFixtureFiles;
namespace {

// A window that saves its page wherever the test says.
class PrintingShell final : public Shell {
 public:
  // Stays empty when a request is refused before it reaches the shell.
  std::vector<std::string> printed;
  // On success the text is the saved path, on failure the error message; the flag tells which.
  PdfResult answer{true, "/home/ana/Downloads/invoice-3-2026.pdf"};

 protected:
  int run_impl() override { return 0; }
  void evaluate_impl(std::string_view) override {}
  MaximizedState maximized_impl() override { return {}; }
  void minimize_impl(WindowDone done) override { done(std::nullopt); }
  void setMaximized_impl(bool, WindowDone done) override { done(std::nullopt); }
  void beginMove_impl(WindowDone done) override { done(std::nullopt); }
  void beginResize_impl(ResizeEdge, WindowDone done) override { done(std::nullopt); }
  void destroyWindow_impl() override {}
  void printPdf_impl(const std::string& name, PdfDone done) override {
    printed.push_back(name);
    // Answers before returning, so the tests can look at the reply straight after invoke.
    done(answer);
  }
};

TEST(PrintCommand, TakesOnlyAPlainPdfName) {
  // These are raw strings, so the JSON decoder resolves the escapes: "sub\\invoice.pdf" holds one
  // backslash and "line\nbreak.pdf" a real line break. Folders are refused here and not stripped,
  // and ".pdf" alone has no name before its extension.
  struct Case {
    const char* args;
    bool ok;
  } cases[] = {
      {R"({"name":"invoice-3-2026.pdf"})", true},
      {R"({"name":"invoice-draft-2026-11-30.pdf"})", true},
      {R"({"name":"../invoice.pdf"})", false},
      {R"({"name":"/tmp/invoice.pdf"})", false},
      {R"({"name":"sub\\invoice.pdf"})", false},
      {R"({"name":"invoice.exe"})", false},
      {R"({"name":".pdf"})", false},
      {R"({"name":"line\nbreak.pdf"})", false},
      {R"({"name":7})", false},
      {R"({})", false},
      {R"(["invoice.pdf"])", false},
  };
  for (const auto& c : cases) {
    const auto decoded = decodePrintArgs(c.args);
    EXPECT_EQ(std::holds_alternative<PrintArgs>(decoded), c.ok) << c.args;
  }
  // 117 letters and ".pdf" make 121 characters. The form is otherwise acceptable, so the length is
  // what gets it refused.
  const std::string longName = std::string(117, 'a') + ".pdf";
  EXPECT_FALSE(std::holds_alternative<PrintArgs>(decodePrintArgs(R"({"name":")" + longName + R"("})")));
}

TEST(PrintCommand, ChecksTheCallerThenAnswersWhereThePdfWent) {
  const AppConfig config = buildAppConfig(kFixtureFiles, "");
  const Host host(config, "CLOSE();");
  struct Case {
    const char* label;
    std::optional<std::string> url;
    bool allowed;
  } cases[] = {
      {"main", "sarn://localhost/index.html#/invoices/n1", true},
      {"other", "sarn://localhost/index.html", false},
      {"main", "https://example.com/", false},
      {"main", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // A new shell for each case, so that a name printed by the allowed one cannot show up in a
    // refused one.
    PrintingShell shell;
    std::vector<InvokeResult> replies;
    host.invoke(shell, InvokeRequest{"velto_print_pdf", R"({"name":"invoice-3-2026.pdf"})", c.label, c.url},
                [&replies](InvokeResult r) { replies.push_back(std::move(r)); });
    // Exactly one reply, and the ASSERT protects the indexing below.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].ok, c.allowed) << c.label;
    if (c.allowed) {
      EXPECT_EQ(shell.printed, std::vector<std::string>{"invoice-3-2026.pdf"});
      EXPECT_EQ(replies[0].text, R"({"path":"/home/ana/Downloads/invoice-3-2026.pdf"})");
    } else {
      // The caller is checked before the shell is used, so a refused request prints nothing.
      EXPECT_TRUE(shell.printed.empty()) << c.label;
      EXPECT_EQ(replies[0].text, kPrintCallerRefused);
    }
  }

  PrintingShell failing;
  // The caller is accepted here, so the failure can come only from the shell, and its text has to
  // reach the page unchanged.
  failing.answer = {false, "The PDF could not be saved: disk full"};
  std::vector<InvokeResult> replies;
  host.invoke(failing, InvokeRequest{"velto_print_pdf", R"({"name":"x.pdf"})", "main", "sarn://localhost/index.html"},
              [&replies](InvokeResult r) { replies.push_back(std::move(r)); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(replies[0].text, "The PDF could not be saved: disk full");
}

}  // namespace
}  // namespace sarn::host

/*
 * Saves a web view as an A4 PDF without a dialog. printViewToPdf first claims a file name by
 * creating an empty file, then starts a WebKit print operation aimed at it and returns. A
 * heap-allocated job carries the path, the callback and any error between the signal handlers. The
 * "finished" handler reports the result and frees both the job and the operation.
 */
#include "print_gtk.h"

#include <fcntl.h>
#include <glib/gstdio.h>

#include "../lib/downloads.h"

namespace sarn::host {
namespace {

struct PrintJob {
  PdfDone done;
  std::string path;
  std::string error;
};

// Claims a free path by creating the file, so two saves at once never pick the
// same name and nothing existing is written over.
std::string claimFreePath(const std::string& folder, const std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = freeDownloadPath(folder, name, [](const std::string& candidate) {
      return g_file_test(candidate.c_str(), G_FILE_TEST_EXISTS) != FALSE;
    });
    // O_EXCL makes the open fail if the file appeared since the check above; the next round then
    // looks for another name. A folder that cannot be written to fails all 100 rounds and gives an
    // empty path.
    const int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      g_close(fd, nullptr);
      return path;
    }
  }
  return {};
}

// Only notes the error. WebKit emits "finished" after "failed" as well, so the callback and the
// cleanup are left to onPrintFinished and happen once.
void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  static_cast<PrintJob*>(data)->error = error != nullptr ? error->message : "Printing failed";
}

void onPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  if (job->error.empty()) {
    job->done({true, job->path});
  } else {
    // Removes the file that claimFreePath created, so a failed print leaves no empty or partial
    // PDF.
    g_unlink(job->path.c_str());
    job->done({false, "The PDF could not be saved: " + job->error});
  }
  delete job;
  g_object_unref(operation);
}

}  // namespace

void printViewToPdf(WebKitWebView* view, const std::string& folder, const std::string& name, PdfDone done) {
  const std::string path = claimFreePath(folder, safeDownloadName(name));
  gchar* uri = path.empty() ? nullptr : g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    // Here done runs before printViewToPdf returns; once printing has started, it is called from
    // onPrintFinished.
    done({false, "The PDF could not be saved: no free file name in " + folder});
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  GtkPageSetup* page = gtk_page_setup_new();
  gtk_page_setup_set_paper_size_and_default_margins(page, a4);
  gtk_print_settings_set_paper_size(settings, a4);

  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, page);
  auto* job = new PrintJob{std::move(done), path, {}};
  g_signal_connect(operation, "failed", G_CALLBACK(onPrintFailed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(onPrintFinished), job);
  webkit_print_operation_print(operation);
  // The operation holds its own references to the settings and the page setup.
  g_object_unref(settings);
  g_object_unref(page);
  gtk_paper_size_free(a4);
}

}  // namespace sarn::host

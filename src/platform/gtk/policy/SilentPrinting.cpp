// SPDX-License-Identifier: MIT
#include "platform/gtk/policy/SilentPrinting.h"

#include <gtk/gtkunixprint.h>

#include <memory>

namespace tollaven {
namespace {

// One print request, from the printer list to the engine's end of it.
struct Job {
  SilentPrinting::Told told;
  WebKitPrintOperation* operation;  // held
  std::string page;
  std::string printer;
};

gboolean TakeDefaultPrinter(GtkPrinter* printer, gpointer job) {
  if (!gtk_printer_is_default(printer) || gtk_printer_is_virtual(printer)) return FALSE;
  static_cast<Job*>(job)->printer = gtk_printer_get_name(printer);
  return TRUE;
}

void OnFailed(WebKitPrintOperation*, GError* error, gpointer job) {
  const auto* printing = static_cast<Job*>(job);
  printing->told({PageRequest::PrintFailed, printing->page, "printer " + printing->printer + ": " + error->message});
}

void OnFinished(WebKitPrintOperation*, gpointer job) {
  const std::unique_ptr<Job> done(static_cast<Job*>(job));
  g_object_unref(done->operation);
}

// The printer list is complete, or the default printer was found.
void PrintOnDefault(gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  if (job->printer.empty()) {
    job->told({PageRequest::Print, job->page, "no default printer"});
    g_object_unref(job->operation);
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, job->printer.c_str());
  webkit_print_operation_set_print_settings(job->operation, settings);
  g_object_unref(settings);
  WebKitPrintOperation* operation = job->operation;
  Job* printing = job.release();
  g_signal_connect(operation, "failed", G_CALLBACK(OnFailed), printing);
  g_signal_connect(operation, "finished", G_CALLBACK(OnFinished), printing);
  webkit_print_operation_print(operation);
}

}  // namespace

void SilentPrinting::Print(WebKitPrintOperation* operation, const std::string& page) {
  auto* job = new Job{told_, WEBKIT_PRINT_OPERATION(g_object_ref(operation)), page, {}};
  // Without waiting: the page and the kiosk go on while the list comes.
  gtk_enumerate_printers(TakeDefaultPrinter, job, PrintOnDefault, FALSE);
}

}  // namespace tollaven

#include "shell/gtk/features/print.h"

#include <gtk/gtkunixprint.h>

#include "shell/gtk/gobject_ptr.h"

namespace kavri::shell::gtk {
namespace {

constexpr char kOperationKey[] = "kavri-print-operation";

// What the engine's own dialog offers beside the printer: it lays out the pages itself.
constexpr auto kCapabilities = static_cast<GtkPrintCapabilities>(
    GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
    GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP |
    GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT);

void on_response(GtkDialog* dialog, int response, gpointer /*data*/) noexcept {
  if (response == GTK_RESPONSE_OK) {
    auto* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
    auto* operation = static_cast<WebKitPrintOperation*>(g_object_get_data(G_OBJECT(dialog), kOperationKey));
    const auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(chooser));
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chooser); printer != nullptr) {
      gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
    }
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, gtk_print_unix_dialog_get_page_setup(chooser));
    // The operation keeps itself alive until the job is sent.
    webkit_print_operation_print(operation);
  }
  gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace

void print_page(WebKitWebView* view, GtkWindow* window) {
  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", window);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(GTK_PRINT_UNIX_DIALOG(dialog), kCapabilities);
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), TRUE);
  // Owned by the dialog, so it goes with it, whichever way the dialog ends.
  g_object_set_data_full(G_OBJECT(dialog), kOperationKey, webkit_print_operation_new(view), g_object_unref);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace kavri::shell::gtk

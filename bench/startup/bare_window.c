/* The baseline of the startup benchmark: a bare GTK 4 window with one WebKitGTK web view and nothing of
 * Kavri's, loading the URL named on the command line directly. The certificate named beside it is
 * trusted for that URL's host, as the test build trusts the test service's. It prints the same
 * "load-finished<TAB>URI" line as kavri-e2e, so one script times both. */
#include <stdio.h>
#include <stdlib.h>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

static const char *start_url;

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer user_data) {
  (void)user_data;
  if (event == WEBKIT_LOAD_FINISHED) {
    const char *uri = webkit_web_view_get_uri(view);
    printf("load-finished\t%s\n", uri ? uri : "");
    fflush(stdout);
  }
}

static void on_activate(GtkApplication *app, gpointer user_data) {
  (void)user_data;
  GtkWidget *window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget *view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start_url);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s URL CERTIFICATE.pem\n", argv[0]);
    return 2;
  }
  start_url = argv[1];
  GError *error = NULL;
  GTlsCertificate *certificate = g_tls_certificate_new_from_file(argv[2], &error);
  GUri *uri = g_uri_parse(start_url, G_URI_FLAGS_NONE, NULL);
  if (certificate == NULL || uri == NULL) {
    fprintf(stderr, "%s\n", error ? error->message : "invalid URL");
    return 1;
  }
  webkit_network_session_allow_tls_certificate_for_host(webkit_network_session_get_default(), certificate,
                                                        g_uri_get_host(uri));
  g_uri_unref(uri);
  g_object_unref(certificate);

  GtkApplication *app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
  char *no_args[] = {argv[0], NULL};
  const int status = g_application_run(G_APPLICATION(app), 1, no_args);
  g_object_unref(app);
  return status;
}

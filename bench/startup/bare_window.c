/* The baseline of the startup benchmark: a bare GTK 4 window with one WebKitGTK web view and nothing of
 * Kavri's, loading the page named on the command line from a data URL. It prints the same
 * "load-finished<TAB>URI" line as kavri-e2e, so one script times both. */
#include <stdio.h>
#include <stdlib.h>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

static char *data_url;

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer user_data) {
  (void)user_data;
  if (event == WEBKIT_LOAD_FINISHED) {
    const char *uri = webkit_web_view_get_uri(view);
    /* The whole data URL would only make the line long; its scheme is what identifies it. */
    printf("load-finished\t%.5s\n", uri ? uri : "");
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
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), data_url);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PAGE.html\n", argv[0]);
    return 2;
  }
  gchar *bytes = NULL;
  gsize length = 0;
  GError *error = NULL;
  if (!g_file_get_contents(argv[1], &bytes, &length, &error)) {
    fprintf(stderr, "%s\n", error->message);
    return 1;
  }
  gchar *encoded = g_base64_encode((const guchar *)bytes, length);
  data_url = g_strconcat("data:text/html;charset=utf-8;base64,", encoded, NULL);
  g_free(encoded);
  g_free(bytes);

  GtkApplication *app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
  char *no_args[] = {argv[0], NULL};
  const int status = g_application_run(G_APPLICATION(app), 1, no_args);
  g_object_unref(app);
  g_free(data_url);
  return status;
}

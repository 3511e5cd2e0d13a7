/* The baselines of the startup benchmark: a bare GTK 4 window with one WebKitGTK web view and nothing of
 * Kavri's. Given a URL and no page, it loads that URL directly (the bare window). Given a launcher page as
 * well, it serves that page from a local scheme of the same kind as Kavri's asset scheme (secure,
 * CORS-enabled, answered from memory) and starts there; the page probes the service and replaces itself
 * with its home page (the bare two-step window), the floor of Kavri's own design. The certificate named
 * beside the URL is trusted for the URL's host, as the test build trusts the test service's. It prints
 * the same "main-response<TAB>URI" and "load-finished<TAB>URI" lines as kavri-e2e, so one script times all
 * of them. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit/webkit.h>

static const char* start_url;
static GBytes* launcher_page; /* NULL for the bare window */

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer user_data) {
  (void)user_data;
  if (event == WEBKIT_LOAD_FINISHED) {
    const char* uri = webkit_web_view_get_uri(view);
    printf("load-finished\t%s\n", uri ? uri : "");
    fflush(stdout);
  }
}

/* Prints each page's answer and leaves the decision to the engine, as Kavri's test build prints it. */
static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer user_data) {
  (void)view;
  (void)user_data;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    WebKitResponsePolicyDecision* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      printf("main-response\t%s\n", uri ? uri : "");
      fflush(stdout);
    }
  }
  return FALSE;
}

static void on_launcher_request(WebKitURISchemeRequest* request, gpointer user_data) {
  (void)user_data;
  GInputStream* stream = g_memory_input_stream_new_from_bytes(launcher_page);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(launcher_page));
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static void on_activate(GtkApplication* app, gpointer user_data) {
  (void)user_data;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), NULL);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), launcher_page ? ASSET_SCHEME "://localhost/" : start_url);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: %s URL CERTIFICATE.pem [LAUNCHER.html]\n", argv[0]);
    return 2;
  }
  start_url = argv[1];
  GError* error = NULL;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(argv[2], &error);
  GUri* uri = g_uri_parse(start_url, G_URI_FLAGS_NONE, NULL);
  if (certificate == NULL || uri == NULL) {
    fprintf(stderr, "%s\n", error ? error->message : "invalid URL");
    return 1;
  }
  if (argc == 4) {
    gchar* contents = NULL;
    gsize length = 0;
    if (!g_file_get_contents(argv[3], &contents, &length, &error)) {
      fprintf(stderr, "%s\n", error->message);
      return 1;
    }
    launcher_page = g_bytes_new_take(contents, length);
  }
  webkit_network_session_allow_tls_certificate_for_host(webkit_network_session_get_default(), certificate,
                                                        g_uri_get_host(uri));
  g_uri_unref(uri);
  g_object_unref(certificate);
  if (launcher_page) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, ASSET_SCHEME, on_launcher_request, NULL, NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ASSET_SCHEME);
  }

  GtkApplication* app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
  char* no_args[] = {argv[0], NULL};
  const int status = g_application_run(G_APPLICATION(app), 1, no_args);
  g_object_unref(app);
  if (launcher_page) {
    g_bytes_unref(launcher_page);
  }
  return status;
}

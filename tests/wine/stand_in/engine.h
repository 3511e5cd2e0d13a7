// The stand-in engine's process-wide part: the scenario, the task queue on the thread's message loop,
// and the one web view that the scenario's steps act on.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webview2_stubs.h"

namespace stand_in {

inline constexpr char kVersion[] = "130.0.0.0";

class WebView;

// Where a resource request comes from.
enum class Source { kMainFrame, kSameOriginFrame, kCrossOriginFrame, kSharedWorker, kServiceWorker };
bool parse_source(const std::string& word, Source* source);

// Closes the thread's dialog boxes, each journaled with its title; returns how many.
int dismiss_dialogs();

struct Scenario {
  // Directives, in force from the start.
  HRESULT environment_start_failure = S_OK;     // CreateCoreWebView2EnvironmentWithOptions returns it
  HRESULT environment_failure = S_OK;           // the environment's completion reports it
  HRESULT controller_failure = S_OK;            // the controller's completion reports it
  HRESULT recreation_failure = S_OK;            // so does the completion of every later environment
  HRESULT script_failure = S_OK;                // AddScriptToExecuteOnDocumentCreated's completions report it
  std::map<std::string, HRESULT> add_failures;  // add_<event> returns it
  HRESULT filter_failure = S_OK;                // both AddWebResourceRequestedFilter calls return it
  HRESULT request_failure = S_OK;               // a resource request's get_Request returns it
  HRESULT deferral_failure = S_OK;              // a resource request's GetDeferral returns it
  HRESULT content_response_failure = S_OK;      // CreateWebResourceResponse with content returns it
  bool close_during_creation = false;           // WM_CLOSE reaches the window while the controller is made
  HRESULT creation_after_close = S_OK;          // what the controller's completion reports then
  UINT controller_delay = 0;                    // milliseconds before the controller's completion
  bool paint_probe = false;                     // the window's pixels are looked at while it waits
  bool unload_after_starting = false;           // a page's beforeunload comes after NavigationStarting
  // Steps, run one after another once the first navigation has been answered.
  std::vector<std::string> steps;
};

class Engine {
 public:
  // Reads the scenario and makes the task window on the calling thread.
  void start();
  const Scenario& scenario() const { return scenario_; }
  Scenario& scenario() { return scenario_; }

  // Runs a task from the message loop, soon or after a delay.
  void post(std::function<void()> task);
  void post_after(UINT milliseconds, std::function<void()> task);

  void first_navigation();
  void controller_made(ICoreWebView2Controller* controller, ICoreWebView2* view, HWND parent);
  void controller_closed(ICoreWebView2Controller* controller);
  void journal_controller_state() const;

  void environment_made(IUnknown* environment) { environment_ = environment; }

  // What the steps make the web view do.
  void navigate(const std::string& uri, const std::vector<std::string>& redirects);
  void request(const std::string& uri, Source source);
  void new_window(const std::string& uri);
  void launch(const std::string& uri, const std::string& origin, bool top_level);
  void message(const std::string& source, const std::string& json, bool top_level);
  void reload();
  void asks_before_leaving();
  void render_process_fails();
  void frame_render_process_fails();
  void gpu_process_fails();
  void browser_process_fails();
  void renderer_hangs();
  void renderer_answers();
  bool web_view_visible() const;
  // The window the web view is in.
  HWND top() const;

  // At the process's end: every object's count.
  void journal_counts() const;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void step_settled(std::size_t at);
  void run_step(std::size_t at);
  void report_window(HWND window) const;
  void report_owned(HWND window) const;
  void press(HWND window, const std::string& label) const;

  Scenario scenario_;
  HWND tasks_ = nullptr;
  UINT_PTR last_timer_ = 0;
  std::vector<std::pair<UINT_PTR, std::function<void()>>> timed_;
  WebView* web_view() const;

  IUnknown* environment_ = nullptr;                // not held either
  ICoreWebView2Controller* controller_ = nullptr;  // not held: the program holds it
  ICoreWebView2* view_ = nullptr;
  HWND parent_ = nullptr;
  bool started_steps_ = false;
};

Engine& engine();
int& pending_deferrals();

HRESULT create_environment(const wchar_t* browser_folder, const wchar_t* profile,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace stand_in

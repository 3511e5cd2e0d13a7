// The scenario file and the loader's exports.
//
// A scenario is one directive or step a line ('#' starts a comment line). Directives:
//   fail environment-start <HRESULT>   CreateCoreWebView2EnvironmentWithOptions returns it
//   fail environment <HRESULT>         the environment's completion reports it
//   fail controller <HRESULT>          the controller's completion reports it
//   fail recreation <HRESULT>          the completion of every environment after the first reports it
//   fail scripts <HRESULT>             the completions of AddScriptToExecuteOnDocumentCreated report it
//   fail add <event> <HRESULT>         the web view's add_<event> returns it
//   fail filter <HRESULT>              both AddWebResourceRequestedFilter calls return it
//   fail request <HRESULT>             a resource request's get_Request returns it
//   fail deferral <HRESULT>            a resource request's GetDeferral returns it
//   fail content-response <HRESULT>    CreateWebResourceResponse with a content stream returns it
//   close-during-creation <HRESULT>    WM_CLOSE reaches the window while its controller is made, and the
//                                      completion then reports the HRESULT (0: a controller after all)
//   controller-delay <ms>              the controller's completion comes that much later
//   paint-probe                        150 ms after the controller is asked for, the colour at the
//                                      window's centre goes to the journal, with the system's window colour
//   lacks <interface>                  the runtime lacks the interface and those built on it
//   unload-after-starting              a navigation away from a page that asks before it goes raises
//                                      NavigationStarting before the page's question (else after it)
// Steps, run in order once the first navigation has been answered, each from the message loop:
//   navigate <uri>                     a top-level navigation the page starts
//   redirect <uri> <to>...             the same, which the server redirects to each <to> in turn
//   reload                             the user reloads the current document
//   asks-before-leaving                the current document has a beforeunload handler that asks, and
//                                      the user has worked in it; the engine's dialog asks with Leave
//                                      and Cancel, which `press` answers
//   request <uri>                      a resource request of the page
//   request-from <source> <uri>        the same from main-frame, same-origin-frame, cross-origin-frame,
//                                      shared-worker or service-worker
//   request-then-close <uri>           the same, with WM_CLOSE already waiting in the window's queue
//   new-window <uri>                   a page asks for a new window
//   launch <uri> <initiating origin>   the page navigates to a scheme of an outside application
//   frame-launch <uri> <origin>        a frame does
//   message <source origin> <json>     a web message of the top-level document
//   frame-message <source> <json>      a frame's
//   browser-process-fails | render-process-fails | frame-render-process-fails | gpu-process-fails
//                                      ProcessFailed of that kind
//   renderer-hangs | renderer-answers  the main frame's renderer stops answering (ProcessFailed of the
//                                      unresponsive kind, again every few seconds), and answers again
//   dismiss-dialog                     the thread's dialog boxes are closed with OK, once one is up
//                                      (up to 10 s; "no dialog" then)
//   resize <w> <h> | move <x> <y> | minimise | restore
//   dpi-change <dpi> <left> <top> <right> <bottom>   WM_DPICHANGED with that suggested rectangle
//   report-window                      the window's sizes and the controller's state to the journal
//   notice                             the windows the window owns, with their text and buttons, and
//                                      whether the window itself takes input
//   press <label>                      the button of that label in a window the window owns
//   wait <ms> | settle                 a pause; until every deferral is completed, and a little longer
//   close | end-session                WM_CLOSE; the session's end (WM_QUERYENDSESSION, WM_ENDSESSION)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "journal.h"
#include "object.h"

namespace stand_in {
namespace {

constexpr wchar_t kTaskClass[] = L"StandInEngineTasks";
constexpr UINT kRunTask = WM_APP + 7;
constexpr UINT kStepPause = 50;

HRESULT parse_hresult(const std::string& text) {
  return static_cast<HRESULT>(std::strtoul(text.c_str(), nullptr, 0));
}

std::string read_file(const wchar_t* variable) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(variable, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    journal("scenario unreadable");
    return {};
  }
  std::string text;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);
  return text;
}

UINT dpi_of(HWND window) {
  using GetDpiFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return get_dpi != nullptr ? get_dpi(window) : 0;
}

// The size of the window's icon of that kind, with the 64-bit FNV-1a hash of its colour pixels as
// 32-bit blue-green-red-alpha, rows top to bottom; "none" without one.
std::string icon_size(HWND window, WPARAM kind) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0));
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return "none";
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  if (info.hbmColor != nullptr) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4);
    const HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format, DIB_RGB_COLORS);
    DeleteDC(dc);
    for (const unsigned char byte : pixels) hash = (hash ^ byte) * 0x100000001b3ULL;
    DeleteObject(info.hbmColor);
  }
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::to_string(bitmap.bmWidth) + "x" + std::to_string(bitmap.bmHeight) + "#" + hex;
}

}  // namespace

Engine& engine() {
  static Engine instance;
  return instance;
}

int& pending_deferrals() {
  static int count = 0;
  return count;
}

void Engine::start() {
  if (tasks_ != nullptr) return;
  std::istringstream lines(read_file(L"KAVRI_STAND_IN_SCENARIO"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(line);
    std::string word;
    std::string what;
    std::string value;
    words >> word;
    if (word == "fail") {
      words >> what >> value;
      if (what == "environment-start") scenario_.environment_start_failure = parse_hresult(value);
      if (what == "environment") scenario_.environment_failure = parse_hresult(value);
      if (what == "controller") scenario_.controller_failure = parse_hresult(value);
      if (what == "recreation") scenario_.recreation_failure = parse_hresult(value);
      if (what == "scripts") scenario_.script_failure = parse_hresult(value);
      if (what == "filter") scenario_.filter_failure = parse_hresult(value);
      if (what == "request") scenario_.request_failure = parse_hresult(value);
      if (what == "deferral") scenario_.deferral_failure = parse_hresult(value);
      if (what == "content-response") scenario_.content_response_failure = parse_hresult(value);
      if (what == "add") {
        std::string result;
        words >> result;
        scenario_.add_failures[value] = parse_hresult(result);
      }
    } else if (word == "close-during-creation") {
      words >> value;
      scenario_.close_during_creation = true;
      scenario_.creation_after_close = parse_hresult(value);
    } else if (word == "controller-delay") {
      words >> value;
      scenario_.controller_delay = static_cast<UINT>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (word == "paint-probe") {
      scenario_.paint_probe = true;
    } else if (word == "unload-after-starting") {
      scenario_.unload_after_starting = true;
    } else if (word == "lacks") {
      words >> value;
      lacking_interfaces().insert(value);
    } else {
      scenario_.steps.push_back(line);
    }
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Engine::procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kTaskClass;
  RegisterClassExW(&wc);
  tasks_ = CreateWindowExW(0, kTaskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

void Engine::post(std::function<void()> task) { post_after(0, std::move(task)); }

// Tasks wait in the order of their due time: immediate ones as posted messages, the rest on timers.
void Engine::post_after(UINT milliseconds, std::function<void()> task) {
  if (milliseconds == 0) {
    auto* owned = new std::function<void()>(std::move(task));
    PostMessageW(tasks_, kRunTask, 0, reinterpret_cast<LPARAM>(owned));
    return;
  }
  const UINT_PTR id = ++last_timer_;
  timed_.emplace_back(id, std::move(task));
  SetTimer(tasks_, id, milliseconds, nullptr);
}

LRESULT CALLBACK Engine::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Engine& self = engine();
  if (message == kRunTask) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(window, wparam);
    for (auto at = self.timed_.begin(); at != self.timed_.end(); ++at) {
      if (at->first == wparam) {
        auto task = std::move(at->second);
        self.timed_.erase(at);
        task();
        break;
      }
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Engine::first_navigation() {
  journal_controller_state();
  if (started_steps_) return;
  started_steps_ = true;
  post_after(kStepPause, [this] { step_settled(0); });
}

HWND Engine::top() const { return parent_ == nullptr ? nullptr : GetAncestor(parent_, GA_ROOT); }

// Waits for every deferral to be completed, and a little longer for the answers that the program sends
// back from its workers, then runs the step.
void Engine::step_settled(std::size_t at) {
  static int waited = 0;
  if (pending_deferrals() > 0 && ++waited < 200) {
    post_after(kStepPause, [this, at] { step_settled(at); });
    return;
  }
  waited = 0;
  post_after(300, [this, at] { run_step(at); });
}

void Engine::run_step(std::size_t at) {
  if (at >= scenario_.steps.size()) return;
  const std::string& line = scenario_.steps[at];
  // Long steps (oversized messages) are journaled by their beginning.
  journal("step " + line.substr(0, 300));
  std::istringstream words(line);
  std::string word;
  words >> word;
  std::string rest;
  std::getline(words >> std::ws, rest);
  std::istringstream args(rest);
  const HWND window = top();
  auto next = [this, at](UINT pause) { post_after(pause, [this, at] { run_step(at + 1); }); };

  if (word == "settle") {
    post_after(kStepPause, [this, at] { step_settled(at + 1); });
    return;
  }
  if (word == "wait") {
    next(static_cast<UINT>(std::strtoul(rest.c_str(), nullptr, 10)));
    return;
  }
  Source source = Source::kMainFrame;
  std::string first;
  std::string second;
  if (word == "navigate") {
    navigate(rest, {});
  } else if (word == "redirect") {
    args >> first;
    std::vector<std::string> hops;
    for (std::string hop; args >> hop;) hops.push_back(hop);
    navigate(first, hops);
  } else if (word == "reload") {
    reload();
  } else if (word == "asks-before-leaving") {
    asks_before_leaving();
  } else if (word == "request") {
    request(rest, Source::kMainFrame);
  } else if (word == "request-from" && (args >> first) && parse_source(first, &source)) {
    args >> second;
    request(second, source);
  } else if (word == "request-then-close") {
    // WM_CLOSE first in the queue, so that it comes before the program's answer from its workers.
    PostMessageW(window, WM_CLOSE, 0, 0);
    request(rest, Source::kMainFrame);
  } else if (word == "new-window") {
    new_window(rest);
  } else if (word == "launch" || word == "frame-launch") {
    args >> first >> second;
    launch(first, second, word == "launch");
  } else if (word == "message" || word == "frame-message") {
    args >> first;
    std::string json;
    std::getline(args >> std::ws, json);
    message(first, json, word == "message");
  } else if (word == "browser-process-fails") {
    browser_process_fails();
  } else if (word == "render-process-fails") {
    render_process_fails();
  } else if (word == "frame-render-process-fails") {
    frame_render_process_fails();
  } else if (word == "gpu-process-fails") {
    gpu_process_fails();
  } else if (word == "renderer-hangs") {
    renderer_hangs();
  } else if (word == "renderer-answers") {
    renderer_answers();
  } else if (word == "dismiss-dialog") {
    // The system's dialog comes up in its own time: the step waits for it.
    static int tries = 0;
    if (dismiss_dialogs() == 0 && ++tries < 100) {
      post_after(100, [this, at] { run_step(at); });
      return;
    }
    if (tries == 100) journal("no dialog");
    tries = 0;
  } else if (word == "resize") {
    int width = 0;
    int height = 0;
    args >> width >> height;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (word == "move") {
    int x = 0;
    int y = 0;
    args >> x >> y;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (word == "minimise") {
    ShowWindow(window, SW_MINIMIZE);
  } else if (word == "restore") {
    ShowWindow(window, SW_RESTORE);
  } else if (word == "dpi-change") {
    UINT dpi = 0;
    RECT suggested{};
    args >> dpi >> suggested.left >> suggested.top >> suggested.right >> suggested.bottom;
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  } else if (word == "report-window") {
    report_window(window);
  } else if (word == "notice") {
    report_owned(window);
  } else if (word == "press") {
    press(window, rest);
  } else if (word == "close") {
    PostMessageW(window, WM_CLOSE, 0, 0);
  } else if (word == "end-session") {
    if (SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != FALSE) {
      SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    }
  } else {
    journal("unknown step " + quote(line));
  }
  next(kStepPause);
}

struct Owned {
  HWND owner;
  std::vector<HWND> windows;
};

std::vector<HWND> owned_windows(HWND owner) {
  Owned found{owner, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* owned = reinterpret_cast<Owned*>(data);
        if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == owned->owner)
          owned->windows.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

std::string window_text(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return utf8(text);
}

void Engine::report_owned(HWND window) const {
  const std::vector<HWND> owned = owned_windows(window);
  if (owned.empty()) journal("notice none");
  for (const HWND notice : owned) {
    std::string text;
    std::string buttons;
    for (HWND child = GetWindow(notice, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      char kind[32] = "";
      GetClassNameA(child, kind, sizeof kind);
      if (_stricmp(kind, "Button") == 0) {
        buttons += (buttons.empty() ? "" : ",") + window_text(child);
      } else {
        text += window_text(child);
      }
    }
    journal("notice " + quote(window_text(notice)) + " text=" + quote(text) + " buttons=" + quote(buttons) +
            " owner-enabled=" + (IsWindowEnabled(window) ? "1" : "0"));
  }
}

// As the button's click tells its window.
void Engine::press(HWND window, const std::string& label) const {
  for (const HWND notice : owned_windows(window)) {
    for (HWND child = GetWindow(notice, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if (window_text(child) == label) {
        SendMessageW(notice, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                     reinterpret_cast<LPARAM>(child));
        return;
      }
    }
  }
  journal("no button " + quote(label));
}

// Sizes as the system keeps them; the minimum client area from the frame at the current size.
void Engine::report_window(HWND window) const {
  if (window == nullptr || !IsWindow(window)) {
    journal("window gone");
    return;
  }
  RECT outer{};
  RECT client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  MINMAXINFO limits{};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const LONG frame_x = (outer.right - outer.left) - client.right;
  const LONG frame_y = (outer.bottom - outer.top) - client.bottom;
  journal("window dpi=" + std::to_string(dpi_of(window)) + " client=" + std::to_string(client.right) + "x" +
          std::to_string(client.bottom) + " outer=" + std::to_string(outer.left) + "," +
          std::to_string(outer.top) + "," + std::to_string(outer.right) + "," + std::to_string(outer.bottom) +
          " min-client=" + std::to_string(limits.ptMinTrackSize.x - frame_x) + "x" +
          std::to_string(limits.ptMinTrackSize.y - frame_y) + " iconic=" + (IsIconic(window) ? "1" : "0") +
          " icons=" + icon_size(window, ICON_BIG) + "," + icon_size(window, ICON_SMALL));
  journal_controller_state();
}

void Engine::journal_counts() const {
  int leaked = 0;
  for (const Tracked* object : Tracked::all()) {
    if (object->references() != 0) {
      ++leaked;
      journal("leak " + object->name() + " " + std::to_string(object->references()));
    }
  }
  journal("counts objects=" + std::to_string(Tracked::all().size()) + " leaked=" + std::to_string(leaked));
}

}  // namespace stand_in

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR profile, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return stand_in::create_environment(browser_folder, profile, options, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder, LPWSTR* version) {
  stand_in::journal("GetAvailableCoreWebView2BrowserVersionString browser=" +
                    stand_in::quote(browser_folder));
  return stand_in::hand_out_string(stand_in::kVersion, version);
}

// The counts once the program has let go of everything, as its process ends normally.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) stand_in::engine().journal_counts();
  return TRUE;
}

}  // extern "C"

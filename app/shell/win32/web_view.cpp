#include "shell/win32/web_view.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "base/text_win32.h"
#include "shell/win32/environment_options.h"
#include "shell/win32/loader.h"
#include "shell/win32/missing_runtime.h"
#include "url/url.h"

namespace kavri::shell::win32 {
namespace {

// The launcher page's own background (src/index.html).
constexpr COREWEBVIEW2_COLOR kLauncherBackground{.A = 255, .R = 0xf6, .G = 0xf7, .B = 0xf5};

constexpr wchar_t kBrowserArguments[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    L"--autoplay-policy=no-user-gesture-required";

// The per-user local application-data folder joined with the identifier, made with its parents.
Result<std::wstring> profile_folder(const std::string& identifier) {
  PWSTR base = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base);
  const std::wstring parent = SUCCEEDED(found) && base != nullptr ? base : L"";
  CoTaskMemFree(base);
  if (parent.empty()) {
    return Error{"cannot find the local application-data folder: " +
                 system_error_text(static_cast<DWORD>(HRESULT_CODE(found)))};
  }
  const std::wstring folder = parent + L"\\" + to_wide(identifier);
  const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
    return Error{"cannot create the folder " + to_utf8(folder) + ": " +
                 system_error_text(static_cast<DWORD>(made))};
  }
  return folder;
}

// A runtime without one of the interfaces that carry the window's settings (its user agent above all)
// or stop the engine's own ways out of the window (external drops, external launches) cannot keep the
// window's promises: the program does not run on it.
template <class I, class From>
Result<ComPtr<I>> require(const ComPtr<From>& object, const char* name) {
  auto wanted = object.template as<I>();
  if (!wanted) {
    return Error{std::string("the WebView2 Runtime is too old: it lacks ") + name};
  }
  return wanted;
}

template <class T>
const Error* error_of(const Result<T>& result) {
  return result ? nullptr : &result.error();
}

}  // namespace

WebView::WebView(App::State& state, Engine& engine, Host& host, WindowDescription description,
                 StartPage start)
    : state_(state),
      engine_(engine),
      host_(host),
      label_(std::move(description.label)),
      start_(std::move(start)),
      user_agent_(to_wide(description.user_agent)),
      on_navigation_(std::move(description.on_navigation)),
      recovery_(engine, *this) {}

WebView::~WebView() { close(); }

Result<void> WebView::prepare() {
  auto loader = webview2_loader();
  if (!loader) {
    return loader.error();
  }
  CoString version;
  if (FAILED(loader.value().available_version(nullptr, version.put())) || version.get() == nullptr) {
    show_missing_runtime_dialog();
    return Error{"no WebView2 Runtime is available to this user"};
  }
  auto profile = profile_folder(state_.context.config.identity.identifier);
  if (!profile) {
    return profile.error();
  }
  profile_ = std::move(profile.value());
  return {};
}

Result<void> WebView::start(Done done) {
  const auto finish = std::make_shared<Done>(std::move(done));
  starting_ = finish;
  const auto fail = [](HRESULT result) {
    return Error{"cannot create the web view: " + system_error_text(static_cast<DWORD>(result))};
  };
  const auto end = [finish](Result<void> outcome) {
    if (*finish) {
      std::exchange(*finish, nullptr)(std::move(outcome));
    }
  };
  const Lifetime<WebView>::Lease lease = lifetime_.lease();
  const auto on_controller_created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                                  HRESULT, ICoreWebView2Controller*>(
      [lease, finish, end, fail](HRESULT result, ICoreWebView2Controller* controller) {
        try {
          WebView* self = Lifetime<WebView>::find(lease);
          if (self == nullptr || !self->host_.is_open() || self->starting_ != finish) {
            // The window was closed, or its web view is being made again, meanwhile: this one goes.
            if (SUCCEEDED(result) && controller != nullptr) {
              controller->Close();
            }
            end(Result<void>());
          } else if (FAILED(result) || controller == nullptr) {
            end(fail(FAILED(result) ? result : E_FAIL));
          } else if (auto made = self->on_controller(controller, finish); !made) {
            end(made.error());
          }
        } catch (...) {
          end(Error{failure("cannot set up the web view")});
        }
        return S_OK;
      });
  const auto on_environment =
      make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                   ICoreWebView2Environment*>([lease, finish, end, fail, on_controller_created](
                                                  HRESULT result, ICoreWebView2Environment* environment) {
        try {
          WebView* self = Lifetime<WebView>::find(lease);
          if (self == nullptr || !self->host_.is_open() || self->starting_ != finish) {
            end(Result<void>());
          } else if (FAILED(result) || environment == nullptr) {
            end(fail(FAILED(result) ? result : E_FAIL));
          } else {
            self->environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
            if (const HRESULT created = self->create_controller(on_controller_created.get());
                FAILED(created)) {
              end(fail(created));
            }
          }
        } catch (...) {
          end(Error{failure("cannot create the web view")});
        }
        return S_OK;
      });
  const auto options = make_environment_options(kBrowserArguments);
  const HRESULT started = webview2_loader().value().create_environment(nullptr, profile_.c_str(),
                                                                       options.get(), on_environment.get());
  if (FAILED(started)) {
    return Error{"cannot start the web engine: " + system_error_text(static_cast<DWORD>(started))};
  }
  return {};
}

// The first document waits for the page scripts: one that starts before their completion may load
// without the bridge and the link interceptor.
Result<void> WebView::on_controller(ICoreWebView2Controller* controller, const std::shared_ptr<Done>& done) {
  const auto fail = [](const char* what, HRESULT result) {
    return Error{std::string(what) + ": " + system_error_text(static_cast<DWORD>(result))};
  };
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  if (const HRESULT got = controller_->get_CoreWebView2(web_view_.put()); FAILED(got)) {
    return fail("cannot reach the web view", got);
  }
  ComPtr<ICoreWebView2Settings> settings;
  if (const HRESULT got = web_view_->get_Settings(settings.put()); FAILED(got)) {
    return fail("cannot reach the web view's settings", got);
  }
  const auto s2 = require<ICoreWebView2Settings2>(settings, "ICoreWebView2Settings2");
  const auto s3 = require<ICoreWebView2Settings3>(settings, "ICoreWebView2Settings3");
  const auto s4 = require<ICoreWebView2Settings4>(settings, "ICoreWebView2Settings4");
  const auto s5 = require<ICoreWebView2Settings5>(settings, "ICoreWebView2Settings5");
  const auto s6 = require<ICoreWebView2Settings6>(settings, "ICoreWebView2Settings6");
  const auto s9 = require<ICoreWebView2Settings9>(settings, "ICoreWebView2Settings9");
  const auto c4 = require<ICoreWebView2Controller4>(controller_, "ICoreWebView2Controller4");
  const auto v18 = require<ICoreWebView2_18>(web_view_, "ICoreWebView2_18");
  for (const Error* missing : {error_of(s2), error_of(s3), error_of(s4), error_of(s5), error_of(s6),
                               error_of(s9), error_of(c4), error_of(v18)}) {
    if (missing != nullptr) {
      return *missing;
    }
  }
  settings->put_IsScriptEnabled(TRUE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreDefaultContextMenusEnabled(TRUE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_AreDevToolsEnabled(FALSE);
  s2.value()->put_UserAgent(user_agent_.c_str());
  s3.value()->put_AreBrowserAcceleratorKeysEnabled(TRUE);
  s4.value()->put_IsGeneralAutofillEnabled(TRUE);
  s5.value()->put_IsPinchZoomEnabled(FALSE);
  s6.value()->put_IsSwipeNavigationEnabled(FALSE);
  s9.value()->put_IsNonClientRegionSupportEnabled(TRUE);
  // The shell takes outside drops itself: the engine's own external drop stays off.
  c4.value()->put_AllowExternalDrop(FALSE);

  if (auto added = add_handlers(v18.value()); !added) {
    return added.error();
  }
  fit();
  // A view made again while the window is minimised stays hidden, as the window's own does.
  controller_->put_IsVisible(host_.is_minimised() ? FALSE : TRUE);
  controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  bridge_->add_scripts([lease = lifetime_.lease(), done, fail](const Result<void>& added) {
    const auto end = [&done](Result<void> outcome) {
      if (*done) {
        std::exchange(*done, nullptr)(std::move(outcome));
      }
    };
    try {
      if (WebView* self = Lifetime<WebView>::find(lease);
          self != nullptr && self->host_.is_open() && self->starting_ == done && self->web_view_) {
        if (!added) {
          end(added.error());
          return;
        }
        if (const HRESULT navigated = self->web_view_->Navigate(to_wide(self->start_.url).c_str());
            FAILED(navigated)) {
          end(fail("cannot open the first page", navigated));
          return;
        }
      }
      // Navigated, or the window was closed or its web view made again meanwhile.
      end(Result<void>());
    } catch (...) {
      end(Error{failure("cannot open the first page")});
    }
  });
  return {};
}

// A web view without one of its handlers would load with a part of its guard missing: it is not used.
Result<void> WebView::add_handlers(const ComPtr<ICoreWebView2_18>& web_view_18) {
  leave_ = std::make_unique<LeaveQuestion>(web_view_, start_.origin,
                                           [this] { PostMessageW(host_.handle(), WM_CLOSE, 0, 0); });
  if (auto attached = leave_->attach(); !attached) {
    return attached;
  }
  gate_ = std::make_unique<NavigationGate>(web_view_18, on_navigation_, *leave_);
  if (auto attached = gate_->attach(); !attached) {
    return attached;
  }
  if (auto watched = recovery_.watch(web_view_.get()); !watched) {
    return watched;
  }
  bridge_ = std::make_unique<Bridge>(state_, web_view_.get());
  if (auto attached = bridge_->attach(); !attached) {
    return attached;
  }
  asset_scheme_ =
      std::make_unique<AssetScheme>(state_, engine_, environment_.get(), web_view_.get(), start_.origin);
  return asset_scheme_->attach();
}

// The controller with the launcher's background from its start, so that no white shows before the
// launcher's first paint; a runtime without controller options makes it with the engine's default.
HRESULT WebView::create_controller(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  const auto environment_10 = environment_.as<ICoreWebView2Environment10>();
  ComPtr<ICoreWebView2ControllerOptions> options;
  if (!environment_10 || FAILED(environment_10->CreateCoreWebView2ControllerOptions(options.put())) ||
      !options) {
    return environment_->CreateCoreWebView2Controller(host_.handle(), handler);
  }
  if (const auto options_3 = options.as<ICoreWebView2ControllerOptions3>()) {
    options_3->put_DefaultBackgroundColor(kLauncherBackground);
  }
  return environment_10->CreateCoreWebView2ControllerWithOptions(host_.handle(), options.get(), handler);
}

bool WebView::is_being_made() const { return starting_ && *starting_; }

// The notice, and one script that runs once the page answers again, which takes the notice away.
void WebView::not_responding() {
  notice_.show(host_.handle());
  if (probing_ || !web_view_) {
    return;
  }
  const auto answered = make_handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
      [lease = lifetime_.lease(), probed = web_view_.get()](HRESULT, LPCWSTR) {
        if (WebView* self = Lifetime<WebView>::find(lease);
            self != nullptr && self->web_view_.get() == probed) {
          self->probing_ = false;
          self->notice_.hide();
        }
        return S_OK;
      });
  probing_ = SUCCEEDED(web_view_->ExecuteScript(L"0", answered.get()));
}

// The page that was shown, loaded again through the navigation gate.
void WebView::reload() {
  notice_.hide();
  if (web_view_) {
    web_view_->Reload();
  }
}

Result<void> WebView::remake(Done done) {
  close();
  return start(std::move(done));
}

// Handlers first, then the engine: the gate, the recovery, the bridge and the asset scheme let go of the web
// view (a request still waiting for its answer is dropped unanswered) before the controller closes it.
void WebView::close() {
  notice_.hide();
  probing_ = false;
  gate_.reset();
  leave_.reset();
  recovery_.unwatch();
  bridge_.reset();
  asset_scheme_.reset();
  if (controller_) {
    controller_->Close();
  }
  web_view_ = nullptr;
  controller_ = nullptr;
  environment_ = nullptr;
}

// A view still being made, or made again, holds no page of the user's yet.
bool WebView::may_close() { return !leave_ || leave_->may_close(!probing_); }

void WebView::fit() {
  if (!controller_) {
    return;
  }
  controller_->put_Bounds(host_.client_area());
}

void WebView::resized(bool minimised) {
  if (controller_) {
    // Hidden while minimised, so that the engine stops drawing.
    controller_->put_IsVisible(minimised ? FALSE : TRUE);
    if (!minimised) {
      fit();
    }
  }
}

// The engine places its pop-ups (menus, pickers) after the window.
void WebView::moved() {
  if (controller_) {
    controller_->NotifyParentWindowPositionChanged();
  }
}

void WebView::focused() {
  if (controller_) {
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
}

}  // namespace kavri::shell::win32

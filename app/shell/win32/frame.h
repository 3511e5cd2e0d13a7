// The top-level window around a web view: its class and procedure, its size in logical pixels at its
// DPI, its icons, and the loop that lets the engine answer before a window is kept.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "base/handle_win32.h"
#include "base/result.h"
#include "context/window_icon.h"
#include "shell/shell.h"

namespace kavri::shell::win32 {

class Frame {
 public:
  // What the window's messages tell what fills it.
  class Contents {
   public:
    virtual void resized(bool minimised) = 0;
    virtual void moved() = 0;
    virtual void focused() = 0;
    // The system is destroying the window. The call may end the frame's owner, and the frame with it.
    virtual void destroyed() = 0;

   protected:
    ~Contents() = default;
  };

  // `icon`, the context's default icon, outlives the frame; without it the window sets no icon.
  Frame(Contents& contents, Size inner_size, Size min_inner_size, const std::optional<IconImage>& icon);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Makes the window, placed by the system and sized once its monitor, and so its DPI, is known; it is
  // not shown yet.
  Result<void> create(const std::wstring& title);
  void show();
  // Made, and not destroyed since.
  bool is_open() const { return static_cast<bool>(window_); }
  HWND handle() const { return window_.get(); }
  RECT client_area() const;

 private:
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  void set_icons(UINT dpi);

  Contents& contents_;
  Size inner_size_;
  Size min_inner_size_;
  const std::optional<IconImage>& icon_;
  // The icons outlive the window that shows them.
  Handle<HICON, DestroyIcon> big_icon_;
  Handle<HICON, DestroyIcon> small_icon_;
  Handle<HWND, DestroyWindow> window_;
};

// Runs the thread's messages until `done` holds. A quit asked for meanwhile (a window was closed) waits
// until then, since the engine's handlers still use their window, and is asked for again after.
Result<void> run_messages_until(const std::function<bool()>& done);

}  // namespace kavri::shell::win32

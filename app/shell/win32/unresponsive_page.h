// The notice for a page that has stopped answering: it says so and offers Wait and Reload. A small window
// of its own, owned by the top-level window but not modal, so that the window can still be moved, used
// and closed meanwhile; it goes with the window.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "base/handle_win32.h"

namespace kavri::shell::win32 {

class UnresponsivePage {
 public:
  // `reload` runs when the user chooses Reload.
  explicit UnresponsivePage(std::function<void()> reload) : reload_(std::move(reload)) {}
  UnresponsivePage(const UnresponsivePage&) = delete;
  UnresponsivePage& operator=(const UnresponsivePage&) = delete;
  ~UnresponsivePage();

  // Shows the notice over `owner`, unless it is up already or the user chose to wait a short while ago.
  void show(HWND owner);
  // The page answers again, or another page is shown: the notice goes.
  void hide();

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  void chosen(WORD button);

  std::function<void()> reload_;
  Handle<HWND, DestroyWindow> window_;
  // When the user last chose Wait.
  std::optional<ULONGLONG> waited_at_;
};

}  // namespace kavri::shell::win32

// The default window icon from the executable's own icon group, at the system's icon size, and the
// group's images at the sizes a window asks for. Every failure leaves the program without a default icon,
// or the window without that icon; nothing is reported.
#include "context/window_icon_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/handle_win32.h"
#include "context/window_icon.h"

namespace kavri {
namespace {

constexpr WORD kApplicationIcon = 32512;
constexpr int kFallbackIconSize = 32;

using UniqueBitmap = Handle<HBITMAP, DeleteObject>;
using UniqueDc = Handle<HDC, DeleteDC>;

int icon_metric(int index) {
  const int value = GetSystemMetrics(index);
  return value > 0 ? value : kFallbackIconSize;
}

// The bitmap's pixels as 32-bit blue-green-red-alpha, top row first; absent when fewer lines than the
// height could be read.
std::optional<std::vector<std::uint8_t>> read_pixels(HBITMAP bitmap, int width, int height) {
  const UniqueDc dc(CreateCompatibleDC(nullptr));
  if (!dc) {
    return std::nullopt;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const int lines =
      GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  if (lines < height) {
    return std::nullopt;
  }
  return pixels;
}

// The group's image at `width` x `height`: LoadImageW with default colours, no shared copy, so that the
// caller destroys it.
Handle<HICON, DestroyIcon> load_icon(int width, int height) {
  const HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) {
    return {};
  }
  return Handle<HICON, DestroyIcon>(static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(kApplicationIcon), IMAGE_ICON, width, height, 0)));
}

}  // namespace

Handle<HICON, DestroyIcon> load_window_icon(int size) {
  if (size <= 0) {
    return {};
  }
  return load_icon(size, size);
}

std::optional<IconImage> load_default_window_icon() {
  const int width = icon_metric(SM_CXICON);
  const int height = icon_metric(SM_CYICON);

  const Handle<HICON, DestroyIcon> icon = load_icon(width, height);
  if (!icon) {
    return std::nullopt;
  }

  ICONINFO info{};
  if (!GetIconInfo(icon.get(), &info)) {
    return std::nullopt;
  }
  const UniqueBitmap color(info.hbmColor);
  const UniqueBitmap mask(info.hbmMask);
  if (!color) {
    return std::nullopt;  // a monochrome icon
  }

  auto pixels = read_pixels(color.get(), width, height);
  if (!pixels) {
    return std::nullopt;
  }

  bool any_alpha = false;
  for (std::size_t i = 3; i < pixels->size(); i += 4) {
    if ((*pixels)[i] != 0) {
      any_alpha = true;
      break;
    }
  }
  // An icon without an alpha channel: its transparency is in the mask, where 0 marks an opaque pixel.
  if (!any_alpha) {
    const auto mask_pixels = read_pixels(mask.get(), width, height);
    if (!mask_pixels) {
      return std::nullopt;
    }
    const std::size_t count = std::min(pixels->size(), mask_pixels->size());
    for (std::size_t i = 0; i + 3 < count; i += 4) {
      (*pixels)[i + 3] = (*mask_pixels)[i] == 0 ? 255 : 0;
    }
  }

  for (std::size_t i = 0; i + 3 < pixels->size(); i += 4) {
    std::swap((*pixels)[i], (*pixels)[i + 2]);  // blue-green-red-alpha to red-green-blue-alpha
  }
  return IconImage{std::move(*pixels), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace kavri

// The default window icon where the shell takes it as pixels: the 32x32 packaging icon, decoded from the
// PNG bytes compiled into the program.
#include <png.h>

#include <memory>

#include "context/window_icon.h"
#include "context/window_icon_png_data.h"

namespace kavri {

std::optional<IconImage> load_default_window_icon() {
  const std::span<const std::uint8_t> png = window_icon_png_data();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // libpng's read state lives in image.opaque until this frees it, on every path.
  const std::unique_ptr<png_image, decltype(&png_image_free)> release(&image, png_image_free);
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  IconImage icon{.pixels = std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)),
                 .width = image.width,
                 .height = image.height};
  if (!png_image_finish_read(&image, nullptr, icon.pixels.data(), 0, nullptr)) {
    return std::nullopt;
  }
  return icon;
}

}  // namespace kavri

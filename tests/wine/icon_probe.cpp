// Loads the default window icon from this executable's own resources, as the program does, and tells
// what came back: "absent", or the size on standard output and the red-green-blue-alpha bytes in the
// file named by the one argument.
#include <cstdio>

#include "context/window_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icon_probe <pixel file>\n", stderr);
    return 2;
  }
  const auto icon = kavri::load_default_window_icon();
  if (!icon) {
    std::puts("absent");
    return 0;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot open the pixel file '%s'\n", argv[1]);
    return 2;
  }
  const bool written = std::fwrite(icon->pixels.data(), 1, icon->pixels.size(), out) == icon->pixels.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "cannot write the pixel file '%s'\n", argv[1]);
    return 2;
  }
  std::printf("%ux%u\n", icon->width, icon->height);
  return 0;
}

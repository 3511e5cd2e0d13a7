// Drives the program's hand-off under Wine. "navigate URL" parses the URL and puts it to the navigation
// allow-list with the program's own hand-off; "hand-off TEXT" calls hand_off_url directly. Each prints
// its outcome on one line and returns normally, a failed hand-off included.
#include <cstdio>
#include <string>
#include <string_view>

#include "src/allow_navigation.h"
#include "src/hand_off.h"
#include "url/url.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: hand_off_probe navigate|hand-off <text>\n", stderr);
    return 2;
  }
  const std::string_view mode = argv[1];
  if (mode == "navigate") {
    const auto target = kavri::url::parse(argv[2]);
    if (!target) {
      std::puts("unparsable");
      return 2;
    }
    kavri::SystemHandOff hand_off;
    std::puts(kavri::allow_navigation(*target, hand_off) ? "allowed" : "refused");
    return 0;
  }
  if (mode == "hand-off") {
    const auto result = kavri::hand_off_url(argv[2]);
    if (result) {
      std::puts("handed off");
    } else {
      std::printf("failed: %s\n", result.error().message.c_str());
    }
    return 0;
  }
  return 2;
}

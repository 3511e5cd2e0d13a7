// Parses arbitrary bytes, with and without a base, and checks that a serialisation reads back as itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

void check_reparse(const kavri::url::Url& url) {
  const std::optional<kavri::url::Url> again = kavri::url::parse(url.href());
  if (!again || again->href() != url.href()) {
    std::fprintf(stderr, "serialisation does not reparse to itself:\n  %s\n  %s\n",
                 std::string(url.href()).c_str(), again ? std::string(again->href()).c_str() : "(failure)");
    std::abort();
  }
}

const kavri::url::Url& base_for(std::uint8_t selector) {
  static const kavri::url::Url kBases[] = {
      *kavri::url::parse("https://user:pass@books.example.com:8443/a/b/c?q#f"),
      *kavri::url::parse("file:///C:/dir/file"),
      *kavri::url::parse("sc://opaque.host/a/b"),
      *kavri::url::parse("about:blank"),
  };
  return kBases[selector % 4];
}

}  // namespace

// libFuzzer calls this name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const std::optional<kavri::url::Url> url = kavri::url::parse(input)) {
    check_reparse(*url);
  }
  if (size > 0) {
    if (const std::optional<kavri::url::Url> url = kavri::url::parse(input.substr(1), &base_for(data[0]))) {
      check_reparse(*url);
    }
  }
  return 0;
}

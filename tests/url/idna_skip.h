// Where the system's IDNA is missing (the Windows build's tables under Wine, which has no icu.dll), a
// table counts the cases whose text may hold a host outside ASCII instead of running them, and then says
// so by skipping with the reason; every other case still runs, and a failure among them still fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace kavri::url::testing {

class IdnaSkips {
 public:
  // True when the case is left out: a byte above 0x7F, or one percent-encoded, may be part of its host.
  bool leave_out(std::string_view text) {
    if (reason_ == nullptr) {
      return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x80 || (byte == '%' && i + 1 < text.size() &&
                           std::string_view("89abcdefABCDEF").find(text[i + 1]) != std::string_view::npos)) {
        ++count_;
        return true;
      }
    }
    return false;
  }
  // At the table's end: a skip with the reason when any case was left out.
  void report() const {
    if (count_ > 0) {
      GTEST_SKIP() << count_ << " cases left out: " << reason_;
    }
  }

 private:
  const char* reason_ = std::getenv("KAVRI_SKIP_IDNA");
  int count_ = 0;
};

}  // namespace kavri::url::testing

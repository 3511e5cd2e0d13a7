/*
 * Checks the progress text for a download: the bytes received, followed by "of" and the total when
 * one is known.
 */
#include "shell/gtk/download_progress.h"

#include <gtest/gtest.h>

namespace kavri::shell::gtk {
namespace {

// An expected size of 0 means unknown and drops the "of" part. Units step by 1000 and show one
// decimal, except plain bytes: 3'240'000 gives "3.2 MB". The last row shows that values past 1000
// PB stay in PB.
TEST(DownloadProgress, SaysHowFarWithTheSizeWhereKnown) {
  const struct {
    std::uint64_t received;
    std::uint64_t expected;
    const char* text;
  } cases[] = {
      {0, 0, "0 bytes"},
      {1, 0, "1 byte"},
      {999, 0, "999 bytes"},
      {1000, 0, "1.0 kB"},
      {3'240'000, 0, "3.2 MB"},
      {999'949, 0, "999.9 kB"},
      {999'950, 0, "1.0 MB"},  // rounds up into the next unit, not to "1000.0 kB"
      {0, 67'108'864, "0 bytes of 67.1 MB"},
      {33'554'432, 67'108'864, "33.6 MB of 67.1 MB"},
      {67'108'864, 67'108'864, "67.1 MB of 67.1 MB"},
      {5'000'000'000'000'000'000ULL, 0, "5000.0 PB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_progress(c.received, c.expected), c.text) << c.received << " of " << c.expected;
  }
}

}  // namespace
}  // namespace kavri::shell::gtk

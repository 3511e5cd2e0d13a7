/*
 * Tables for the two steps that name a download: a suggested name is first cut down to a plain
 * file name, and an attempt number is then put into a name to tell it from others.
 */
#include "shell/gtk/download_name.h"

#include <gtest/gtest.h>

namespace kavri::shell::gtk {
namespace {

// Only the text after the last slash or backslash counts, and leading dots go too, so
// "../../.bashrc" becomes "bashrc". Where nothing is left, the name is "download". Control bytes
// are dropped, but UTF-8 letters stay.
TEST(SafeDownloadName, KeepsOnlyAPlainFileName) {
  const struct {
    const char* suggested;
    const char* name;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.bashrc", "bashrc"},
      {"C:\\Users\\x\\invoice 12.csv", "invoice 12.csv"},
      {"folder/", "download"},
      {"..", "download"},
      {"", "download"},
      {"a\nb\tc\x7f.txt", "abc.txt"},
      {"  spaced. ", "spaced"},
      {"Rechnung \xC3\xBC.pdf", "Rechnung \xC3\xBC.pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_download_name(c.suggested), c.name) << c.suggested;
  }
}

// Attempt 0 leaves the name alone. ".tar.gz" moves as one extension unless nothing stands before
// it, and a number already there is not counted up.
TEST(NumberedDownloadName, PutsTheNumberBeforeTheExtension) {
  const struct {
    const char* name;
    unsigned attempt;
    const char* numbered;
  } cases[] = {
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 1, "report (1).pdf"},
      {"report.pdf", 12, "report (12).pdf"},
      {"README", 2, "README (2)"},
      {"books.tar.gz", 1, "books (1).tar.gz"},
      {"archive.gz", 1, "archive (1).gz"},
      {"v1.2.3.zip", 1, "v1.2.3 (1).zip"},
      {".tar.gz", 1, ".tar (1).gz"},
      {"report (1).pdf", 1, "report (1) (1).pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbered_download_name(c.name, c.attempt), c.numbered) << c.name << " " << c.attempt;
  }
}

}  // namespace
}  // namespace kavri::shell::gtk

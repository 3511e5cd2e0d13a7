/*
 * Runs the version parser over a table of valid texts and a table of invalid ones. Valid texts
 * must give the expected version, field by field in the order major, minor, patch, pre-release
 * identifiers, build identifiers. Invalid texts must give an error whose whole message matches, so
 * rewording a message in the parser means changing the table here.
 */
#include "semver/semver.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kavri::semver {
namespace {

struct Good {
  std::string_view text;
  Version want;
};

TEST(SemverParse, AcceptsValidVersions) {
  // The largest number accepted is 2^64 - 1. Only the first hyphen after the patch number opens
  // the pre-release part, so "x-y-z" stays one identifier, and a hyphen after the plus belongs to
  // the build part. Build identifiers may have leading zeros, as "001" does.
  const Good cases[] = {
      {"1.0.0", {1, 0, 0, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"18446744073709551615.0.1", {18446744073709551615u, 0, 1, {}, {}}},
      {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"1.0.0-0a.01a", {1, 0, 0, {"0a", "01a"}, {}}},  // alphanumeric, so a leading zero is fine
      {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"1.0.0+001.exp-sha.5114f85", {1, 0, 0, {}, {"001", "exp-sha", "5114f85"}}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"1.0.0-rc-1+build-1", {1, 0, 0, {"rc-1"}, {"build-1"}}},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<Version> got = parse(c.text);
    // The assertion leaves the test at the first text that fails to parse, so value() is read only
    // from a successful result.
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(got.value(), c.want);
  }
}

struct Bad {
  std::string_view text;
  // The reason alone; the test appends the part that quotes the input.
  std::string_view message;
};

TEST(SemverParse, RejectsInvalidVersions) {
  // A wrong number of parts is reported as such, while an empty part among three is named: "1.2"
  // lacks a part, "1.2." has an empty patch. 18446744073709551616 is 2^64, one above the limit. A
  // second plus does not open another part but is an invalid character in the build identifier.
  const Bad cases[] = {
      {"", "expected major.minor.patch"},
      {"1", "expected major.minor.patch"},
      {"1.2", "expected major.minor.patch"},
      {"1.2.3.4", "expected major.minor.patch"},
      {"1..3", "empty minor version"},
      {"1.2.", "empty patch version"},
      {".2.3", "empty major version"},
      {"01.2.3", "leading zero in major version"},
      {"1.02.3", "leading zero in minor version"},
      {"1.2.03", "leading zero in patch version"},
      {"v1.2.3", "non-digit in major version"},
      {" 1.2.3", "non-digit in major version"},
      {"1.2.3 ", "non-digit in patch version"},
      {"1.2.x", "non-digit in patch version"},
      {"18446744073709551616.0.0", "major version too large"},
      {"1.2.3-", "empty pre-release identifier"},
      {"1.2.3-alpha..1", "empty pre-release identifier"},
      {"1.2.3-alpha.", "empty pre-release identifier"},
      {"1.2.3-01", "leading zero in numeric pre-release identifier"},
      {"1.2.3-alpha.00", "leading zero in numeric pre-release identifier"},
      {"1.2.3-alpha_beta", "invalid character in pre-release identifier"},
      {"1.2.3-\xc3\xa9", "invalid character in pre-release identifier"},
      {"1.2.3+", "empty build identifier"},
      {"1.2.3+a..b", "empty build identifier"},
      {"1.2.3-a+", "empty build identifier"},
      {"1.2.3+a+b", "invalid character in build identifier"},
      {"1.2.3+a b", "invalid character in build identifier"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<Version> got = parse(c.text);
    ASSERT_FALSE(got.ok());
    // For "1.2.x" the full message is: non-digit in patch version in version "1.2.x".
    EXPECT_EQ(got.error().message, std::string(c.message) + " in version \"" + std::string(c.text) + "\"");
  }
}

}  // namespace
}  // namespace kavri::semver

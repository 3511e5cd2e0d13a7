/*
 * Checks the store of site permissions, which maps an origin and a kind to allow or block, and its
 * text form of one tab-separated line per decision. Decisions go in through decide or parse and
 * come back through decision and origins; no stored decision gives nullopt, which is distinct from
 * false.
 */
#include "shell/gtk/site_decisions.h"

#include <gtest/gtest.h>

namespace kavri::shell::gtk {
namespace {

TEST(SiteDecisions, KeepsOneDecisionPerOriginAndKind) {
  SiteDecisions store;
  store.decide("https://books.example", "notifications", true);
  store.decide("https://books.example", "location", false);
  store.decide("https://other.example", "notifications", false);
  // The same origin and kind as the first call, so this replaces true with false.
  store.decide("https://books.example", "notifications", false);  // changed mind
  store.decide("https://bad\torigin", "camera", true);            // would break the line
  const SiteDecisions again = SiteDecisions::parse(store.serialise());
  EXPECT_EQ(again.decision("https://books.example", "notifications"), false);
  EXPECT_EQ(again.decision("https://books.example", "location"), false);
  EXPECT_EQ(again.decision("https://other.example", "notifications"), false);
  EXPECT_EQ(again.decision("https://books.example", "camera"), std::nullopt);
  // The port is part of the origin, so the decision for the host without one does not apply.
  EXPECT_EQ(again.decision("https://books.example:8443", "notifications"), std::nullopt);
  EXPECT_EQ(again.serialise(), store.serialise());
}

// A line needs an origin, a kind and exactly "allow" or "block". The d.example line ends in
// "\r\n", which leaves "block\r" and drops it, while the last line counts without a newline.
TEST(SiteDecisions, ReadsOnlyWellFormedLines) {
  const SiteDecisions store = SiteDecisions::parse(
      "https://a.example\tnotifications\tallow\n"
      "https://b.example\tcamera\tmaybe\n"
      "https://c.example\tcamera\n"
      "\tlocation\tallow\n"
      "garbage\n"
      "https://d.example\tmicrophone\tblock\r\n"
      "https://e.example\tlocation\tallow");
  EXPECT_EQ(store.decision("https://a.example", "notifications"), true);
  EXPECT_EQ(store.decision("https://b.example", "camera"), std::nullopt);
  EXPECT_EQ(store.decision("https://c.example", "camera"), std::nullopt);
  EXPECT_EQ(store.decision("", "location"), std::nullopt);
  EXPECT_EQ(store.decision("https://d.example", "microphone"), std::nullopt);
  EXPECT_EQ(store.decision("https://e.example", "location"), true);
  EXPECT_EQ(store.origins("notifications", true), std::vector<std::string>{"https://a.example"});
  EXPECT_EQ(store.origins("notifications", false), std::vector<std::string>{});
}

}  // namespace
}  // namespace kavri::shell::gtk

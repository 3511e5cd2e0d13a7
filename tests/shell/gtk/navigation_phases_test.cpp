// The GTK engine's navigation gate without a window: sequences of the engine's events as it reports a
// top-level navigation, each with what the gate tells the engine and which URIs it asked the window
// about. A navigation is asked about once, at the first phase that knows it is top-level.
#include "shell/gtk/navigation_phases.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kavri::shell::gtk {
namespace {

constexpr char kHome[] = "https://books.example/home";
constexpr char kSecond[] = "https://books.example/second";
constexpr char kPlainHome[] = "http://books.example/home";
constexpr char kOutside[] = "https://outside.example/landing";
constexpr char kMail[] = "mailto:someone@outside.example";

// The window allows everything but outside.example.
struct Window {
  // Holds a URI once for each time the gate asks, in order and with repeats, so a needless
  // question shows up as an extra entry.
  std::vector<std::string> asked;
  // The check searches the whole URI rather than comparing hosts, so kMail is refused as well as
  // kOutside, while kPlainHome passes like kHome.
  Verdict decide(std::string_view uri) {
    asked.emplace_back(uri);
    return uri.find("outside.example") == std::string_view::npos ? Verdict::kAllow : Verdict::kRefuse;
  }
};

enum class Kind { kAction, kNewWindow, kResponse, kFailed, kCommitted, kFinished };

// Fields that an event's kind does not use keep their defaults: run reads frame only for the two
// kinds of action, and failure only for kFailed.
struct Event {
  Kind kind;
  std::string uri;
  Step step = Step::kNothing;  // what the gate answers, for the events that have an answer
  Frame frame = Frame::kMain;
  Failure failure = Failure::kFailed;
};

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> asked;
};

// The frame defaults to the main one, where the gate asks at once; a row passes kUnknown to move
// the question to the response or the failure.
Event action(std::string uri, Step step, Frame frame = Frame::kMain) {
  return {.kind = Kind::kAction, .uri = std::move(uri), .step = step, .frame = frame};
}
Event response(std::string uri, Step step) {
  return {.kind = Kind::kResponse, .uri = std::move(uri), .step = step};
}
Event failed(std::string uri, Failure failure, Step step) {
  return {.kind = Kind::kFailed, .uri = std::move(uri), .step = step, .failure = failure};
}
Event committed(std::string uri) { return {.kind = Kind::kCommitted, .uri = std::move(uri)}; }

// Feeds one event to the gate. committed and finished give no answer, so both leave the switch and
// return kNothing, which is also the default of Event::step; the caller can then compare every
// event the same way.
Step run(NavigationPhases& phases, const Event& event) {
  switch (event.kind) {
    case Kind::kAction:
      return phases.action(event.uri, event.frame, false);
    case Kind::kNewWindow:
      return phases.action(event.uri, event.frame, true);
    case Kind::kResponse:
      return phases.response(event.uri);
    case Kind::kFailed:
      return phases.failed(event.uri, event.failure);
    case Kind::kCommitted:
      phases.committed(event.uri);
      break;
    case Kind::kFinished:
      phases.finished(event.uri);
      break;
  }
  return Step::kNothing;
}

TEST(NavigationPhasesTest, EachSequenceAsksOnceAndAnswersTheEngine) {
  // With Frame::kUnknown the action gets kUse without a question, and the response or failure that
  // follows asks instead. In the cancelled row the action asks about kHome, the cancellation drops
  // that answer and the response asks again, hence kHome twice. In the last row kHome and kSecond
  // are asked about at their actions, the commit of kSecond drops kHome, and the late failure of
  // kHome asks a third time; the answer is to allow, so the fault view is shown.
  const Case cases[] = {
      {"allowed link, through to its end",
       {action(kHome, Step::kUse),
        response(kHome, Step::kDefault),
        committed(kHome),
        {.kind = Kind::kFinished, .uri = kHome}},
       {kHome}},
      {"refused link with its fetch destination", {action(kOutside, Step::kIgnore)}, {kOutside}},
      {"sub-frame navigations are not the gate's", {action(kOutside, Step::kUse, Frame::kSubFrame)}, {}},
      {"a request for a new window opens nothing and asks nothing",
       {{.kind = Kind::kNewWindow, .uri = kHome, .step = Step::kIgnore}},
       {}},
      {"unknown frame, stopped by the page guard: decided by its original URI for the hand-off",
       {action(kOutside, Step::kUse, Frame::kUnknown), failed(kOutside, Failure::kStopped, Step::kNothing)},
       {kOutside}},
      {"unknown frame, allowed at its response",
       {action(kPlainHome, Step::kUse, Frame::kUnknown), response(kPlainHome, Step::kDefault)},
       {kPlainHome}},
      {"unknown frame, refused at its response",
       {action(kOutside, Step::kUse, Frame::kUnknown), response(kOutside, Step::kIgnore)},
       {kOutside}},
      {"server redirect out of the allow-list",
       {action(kHome, Step::kUse), action(kOutside, Step::kIgnore),
        failed(kHome, Failure::kCancelled, Step::kNothing)},
       {kHome, kOutside}},
      {"server redirect within it: the response is the redirect's, decided at its action",
       {action(kHome, Step::kUse), action(kSecond, Step::kUse), response(kSecond, Step::kDefault),
        committed(kSecond)},
       {kHome, kSecond}},
      {"a URL the engine cannot load is refused when its load fails, and shows nothing",
       {action(kMail, Step::kUse, Frame::kUnknown), failed(kMail, Failure::kFailed, Step::kNothing)},
       {kMail}},
      {"an allowed page that does not come shows the fault view, asked once",
       {action(kHome, Step::kUse), failed(kHome, Failure::kFailed, Step::kShowFault)},
       {kHome}},
      {"an undecided page that does not come is decided, then shows the fault view",
       {action(kPlainHome, Step::kUse, Frame::kUnknown),
        failed(kPlainHome, Failure::kFailed, Step::kShowFault)},
       {kPlainHome}},
      {"a failure after the response is the allowed page's",
       {action(kHome, Step::kUse), response(kHome, Step::kDefault), committed(kHome),
        failed(kHome, Failure::kFailed, Step::kShowFault)},
       {kHome}},
      {"a cancelled load is forgotten: its URI is decided again when it comes back",
       {action(kHome, Step::kUse), failed(kHome, Failure::kCancelled, Step::kNothing),
        response(kHome, Step::kDefault)},
       {kHome, kHome}},
      {"a committed navigation ends those started before it",
       {action(kHome, Step::kUse), action(kSecond, Step::kUse), committed(kSecond),
        failed(kHome, Failure::kFailed, Step::kShowFault)},
       {kHome, kSecond, kHome}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    // Each case gets a new window and a new gate, so no answer carries over. The callback refers
    // to window, which is declared first and so outlives the gate.
    NavigationPhases phases([&window](std::string_view uri) { return window.decide(uri); });
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(run(phases, c.events[i]), c.events[i].step) << "event " << i << " " << c.events[i].uri;
    }
    // Compared whole after the last event, so a missing question fails the case just as a repeated
    // one does.
    EXPECT_EQ(window.asked, c.asked);
  }
}

// A decision that fails lets nothing through and leaves nothing allowed behind it.
TEST(NavigationPhasesTest, AFailingDecisionLeavesNothingAllowed) {
  // Captured by reference, so the same gate meets a throwing decision first and an allowing one
  // afterwards.
  bool fail = true;
  int asked = 0;
  NavigationPhases phases([&](std::string_view) {
    ++asked;
    if (fail) {
      throw std::runtime_error("no answer");
    }
    return Verdict::kAllow;
  });
  EXPECT_THROW(phases.action(kHome, Frame::kMain, false), std::runtime_error);
  fail = false;
  // Had the failed action left kHome marked as allowed, this response would pass without a
  // question and asked would stay at 1.
  EXPECT_EQ(phases.response(kHome), Step::kDefault);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(phases.in_flight(), 1U);
}

// A page that navigates without end (a script changing its location in a loop, every one allowed and
// replaced before it commits) cannot make the gate grow; what it forgot it decides again.
TEST(NavigationPhasesTest, NavigationsInFlightAreBounded) {
  int asked = 0;
  NavigationPhases phases([&](std::string_view) {
    ++asked;
    return Verdict::kAllow;
  });
  // Every URI has its own query, so each turn starts a navigation that the gate has not met
  // before.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(phases.action(std::string(kHome) + "?" + std::to_string(i), Frame::kMain, false), Step::kUse);
  }
  EXPECT_LE(phases.in_flight(), 16U);
  // The lower bound rules out a gate that stays small by forgetting everything but the newest
  // navigation.
  EXPECT_GT(phases.in_flight(), 1U);
  // Counted from here, the newest navigation, ?999, is still remembered and adds no question,
  // while ?0, the oldest, has been dropped and adds exactly one.
  const int before = asked;
  EXPECT_EQ(phases.response(std::string(kHome) + "?999"), Step::kDefault);
  EXPECT_EQ(asked, before);
  EXPECT_EQ(phases.response(std::string(kHome) + "?0"), Step::kDefault);
  EXPECT_EQ(asked, before + 1);
}

}  // namespace
}  // namespace kavri::shell::gtk

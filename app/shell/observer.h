// What the running application reports as it goes: where its windows navigate, what their pages load
// and ask for, what the user is shown. The program installs no observer; its test build installs one
// that writes each event as a line for the end-to-end tests. Events come on the main thread.
#pragma once

#include <string_view>

namespace kavri::shell {

// Each event does nothing unless an observer overrides it.
class Observer {
 public:
  Observer() = default;
  virtual ~Observer() = default;
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  // A top-level navigation, decided.
  virtual void navigation(std::string_view /*uri*/, bool /*allowed*/) {}
  virtual void load_finished(std::string_view /*uri*/) {}
  // The response to a top-level navigation, before it is decided.
  virtual void main_response(std::string_view /*uri*/, unsigned /*status*/,
                             std::string_view /*content_type*/) {}
  // A request for a new window, swallowed.
  virtual void new_window(std::string_view /*uri*/) {}
  virtual void command(std::string_view /*key*/, std::string_view /*origin*/, bool /*refused*/) {}
  // event is "started", "progress" (detail: what the notice says), "finished", "failed", "cancelled" or
  // "refused"; subject the file or the refused address.
  virtual void download(std::string_view /*event*/, std::string_view /*subject*/,
                        std::string_view /*detail*/) {}
  // The find bar's text and how often the page has it.
  virtual void find(std::string_view /*text*/, unsigned /*matches*/) {}
  // The stock actions of a context menu as it is shown.
  virtual void context_menu(std::string_view /*actions*/) {}
  // A site's request for camera, microphone, notifications or location: kinds joined by "+"; decision
  // is "asked" when the user is shown the question, then "allow" or "block".
  virtual void site_prompt(std::string_view /*kinds*/, std::string_view /*origin*/,
                           std::string_view /*decision*/) {}
  // The window shows a notice above the page, or takes it away ("unresponsive": text "shown" or "gone");
  // kind names what it is about.
  virtual void notice(std::string_view /*kind*/, std::string_view /*text*/) {}
  // The window shows its own view in place of the page.
  virtual void fault(std::string_view /*kind*/, std::string_view /*heading*/, std::string_view /*detail*/) {}
  // This copy handed its start over to the copy that has the profile open ("sent"), opened a window
  // for another start ("received"), or opened none for a start whose request came too late ("late").
  virtual void hand_over(std::string_view /*event*/) {}
};

}  // namespace kavri::shell

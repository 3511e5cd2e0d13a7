// The system-browser hand-off: a URL leaves the window for the desktop's default handler of its scheme
// (the browser, the mail program, the dialler).
#pragma once

#include <string>

#include "base/result.h"
#include "shell/shell.h"
#include "src/allow_navigation.h"

namespace kavri {

// Opens `url` with the handler the desktop has registered for its scheme. The system gets
// hand_off_text(url), so that the text stays one argument on every platform. Shows nothing; a failure
// comes back as the system's error.
Result<void> hand_off_url(const std::string& url);

// The hand-off that the navigation allow-list asks for.
class SystemHandOff final : public HandOff {
 public:
  Result<void> hand_off_url(std::string url) override;
};

// The hand-off facility as the shell registers it: its link interceptor.
shell::Facility hand_off_facility();

}  // namespace kavri

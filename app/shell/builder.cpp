// What the builder does before it runs is the same for every engine; running is each backend's own.
#include "shell/shell.h"

namespace kavri::shell {

Builder& Builder::facility(Facility facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

}  // namespace kavri::shell

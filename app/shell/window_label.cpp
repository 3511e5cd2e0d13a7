/*
 * Refuses a new window's label for its characters first, then for being taken, and quotes it in
 * the error.
 */
#include "shell/window_label.h"

#include <algorithm>
#include <string>

namespace kavri::shell {

Result<void> check_new_window_label(std::string_view label, bool taken) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  };
  // all_of is true of an empty range, so emptiness is tested apart.
  if (label.empty() || !std::all_of(label.begin(), label.end(), allowed)) {
    return Error{"invalid window label \"" + std::string(label) + "\""};
  }
  if (taken) {
    return Error{"a window labelled \"" + std::string(label) + "\" already exists"};
  }
  return {};
}

}  // namespace kavri::shell

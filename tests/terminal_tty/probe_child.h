// The probe program as the terminal tests start it: in an 80 x 25 pseudo-terminal of type
// xterm-256color that answers DA1 (and the other start-up queries as a test says), with its
// messages (descriptor 2) and its reports (descriptor 3) collected apart from the terminal.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "pty_child.h"

namespace wendril::test {

inline constexpr std::chrono::milliseconds kPatience{5000};

// A user's environment with `terminal` (TERM and what else says how the terminal shows things)
// added, and nothing else that does.
inline std::vector<std::string> probe_environment(std::vector<std::string> terminal = {
                                                      "TERM=xterm-256color"}) {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
  env.insert(env.end(), terminal.begin(), terminal.end());
  return env;
}

// The probe doing what `args` say (see tty_probe.cpp).
inline PtyOptions probe_options(std::vector<std::string> args) {
  PtyOptions options;
  options.program = WENDRIL_TTY_PROBE;
  options.args = std::move(args);
  options.env = probe_environment();
  options.answers = Answers{};
  options.capture_errors = true;
  options.capture_reports = true;
  return options;
}

// Waits for the probe's "ready": the terminal shows its picture.
inline bool ready(PtyChild& child) { return child.next_report(kPatience) == "ready"; }

}  // namespace wendril::test

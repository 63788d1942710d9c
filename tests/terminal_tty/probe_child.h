// The probe program as the terminal tests start it: in an 80 x 25 pseudo-terminal of type
// xterm-256color that answers DA1 (and the other start-up queries as a test says), with its
// messages (descriptor 2) and its reports (descriptor 3) collected apart from the terminal.
#pragma once

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eventually.h"
#include "pty_child.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test {

// A user's environment with `terminal` (TERM and what else says how the terminal shows things)
// added, and nothing else that does.
inline std::vector<std::string> probe_environment(std::vector<std::string> terminal = {
                                                      "TERM=xterm-256color"}) {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
  env.insert(env.end(), terminal.begin(), terminal.end());
  return env;
}

// What the probe's terminal (xterm-256color, nothing else said) is drawn with: the 256-colour
// palette, and the cursor's shape.
inline terminal::TerminalFeatures probe_features() {
  terminal::TerminalFeatures features;
  features.colour = terminal::ColourDepth::kPalette256;
  features.cursor_shape = true;
  return features;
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

// The end of what gives the terminal back: autowrap on, the cursor shown, the user's screen back.
inline constexpr std::string_view kLeaveTail = "\x1b[?7h\x1b[?25h\x1b[?1049l";

inline bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

inline bool raw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         (t.c_oflag & OPOST) == 0;
}

// Under AddressSanitizer and ThreadSanitizer their own handlers take the faults they watch (after
// the terminal has been given back): they report them and exit, with status 1 and 66.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kFaultExitStatus = 1;
#elif defined(__SANITIZE_THREAD__)
inline constexpr int kFaultExitStatus = 66;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kFaultExitStatus = 1;
#elif __has_feature(thread_sanitizer)
inline constexpr int kFaultExitStatus = 66;
#else
inline constexpr int kFaultExitStatus = 0;
#endif
#else
inline constexpr int kFaultExitStatus = 0;
#endif

// How the probe ends when `signal` comes.
inline ExitStatus ended_by(int signal) {
  const bool sanitizer_takes = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE;
  if (kFaultExitStatus != 0 && sanitizer_takes) return ExitStatus::exited_with(kFaultExitStatus);
  return ExitStatus::killed_by(signal);
}

}  // namespace wendril::test

// The live probe (live_probe.cpp) as its tests and its benchmark run it: in an 80 x 25
// pseudo-terminal of type xterm-256color that answers with synchronized update known and off, so
// that every picture comes in its brackets, its reports on descriptor 3 and its messages on 2.
#pragma once

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pty_child.h"

namespace wendril::test {

// What opens and closes each picture on the probe's terminal.
inline constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
inline constexpr std::string_view kEndUpdate = "\x1b[?2026l";

inline PtyOptions live_probe_options(std::vector<std::string> args) {
  PtyOptions options;
  options.program = WENDRIL_LIVE_PROBE;
  options.args = std::move(args);
  options.env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "TERM=xterm-256color"};
  Answers answers;
  answers.synchronized_update = 2;
  options.answers = answers;
  options.capture_reports = true;
  options.capture_errors = true;
  return options;
}

// A line of the probe's: "LABEL N T", T its steady clock in microseconds when it was written (the
// same clock as the caller's).
struct ProbeReport {
  std::string label;
  long value = 0;
  long long at_us = 0;
};

inline std::optional<ProbeReport> next_probe_report(PtyChild& child,
                                                    std::chrono::milliseconds timeout) {
  const std::optional<std::string> line = child.next_report(timeout);
  if (!line) return std::nullopt;
  std::istringstream in(*line);
  ProbeReport report;
  in >> report.label >> report.value >> report.at_us;
  return report;
}

}  // namespace wendril::test

// What the real-terminal tests share: a private display for each test, terminal windows on it,
// waiting until the emulator shows what a check accepts, and the key probe's reports.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace wendril::test::x11 {

// The terminal type each emulator gives its programs by default.
inline std::string default_term(Emulator emulator) {
  return emulator == Emulator::kXterm ? "xterm-256color" : "rxvt-unicode-256color";
}

inline std::string emulator_name(Emulator emulator) {
  return emulator == Emulator::kXterm ? "xterm" : "urxvt";
}

class RealTerminalTest : public ::testing::Test {
 protected:
  // Xvfb is started for every test, so tests run side by side; one that cannot start fails.
  void SetUp() override { display_.emplace(folder_.path().string()); }

  std::unique_ptr<TerminalWindow> open(Emulator emulator, const TerminalOptions& options) {
    return std::make_unique<TerminalWindow>(*display_, emulator, options, folder_.path().string());
  }

  // The key probe in a window of `emulator`; its reports go to report_path().
  std::unique_ptr<TerminalWindow> open_probe(Emulator emulator, std::vector<std::string> env = {},
                                             std::vector<std::string> resources = {},
                                             const std::string& term = "") {
    TerminalOptions options;
    options.program = WENDRIL_KEY_PROBE;
    options.args = {report_path()};
    options.term = term.empty() ? default_term(emulator) : term;
    options.env = std::move(env);
    options.resources = std::move(resources);
    return open(emulator, options);
  }

  [[nodiscard]] std::string report_path() const { return folder_.path().string() + "/report"; }

  // The probe's report lines so far.
  [[nodiscard]] std::vector<std::string> reports() const {
    std::ifstream in(report_path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits until the probe has reported at least `count` lines; the lines.
  std::vector<std::string> wait_for_reports(std::size_t count) {
    std::vector<std::string> lines;
    (void)eventually([&] {
      lines = reports();
      return lines.size() >= count;
    });
    return lines;
  }

  // Waits until the window shows what `check` accepts (it returns an empty string then);
  // the last complaint otherwise.
  template <typename Check>
  ::testing::AssertionResult shows(TerminalWindow& window, Check check) {
    std::string last = "nothing was dumped";
    const auto shown = [&] {
      last = check(window.dump());
      return last.empty();
    };
    if (eventually(shown, kPatience, std::chrono::milliseconds(20))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << last;
  }

  // Waits until the window has closed (its program has ended).
  ::testing::AssertionResult closes(TerminalWindow& window) {
    if (eventually([&] { return !window.running(); })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window is still open";
  }

  TempDir folder_{"wendril-x11"};
  std::optional<VirtualDisplay> display_;
};

}  // namespace wendril::test::x11

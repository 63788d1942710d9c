// The Wendril demo: a character pattern over the whole screen, a small titled box on top of it that
// the cursor keys move and Enter sets bouncing, a help page on F1 and the output-method switch on
// F2. Row 0 is a status line for short messages.
#pragma once

#include <chrono>
#include <string>

namespace wendril::demo {

// The bounce steps at a steady rate that the eye can follow. Without pacing a step costs only a few
// dozen cell writes, and the box would cross the screen faster than a terminal can show it.
inline constexpr int kBounceStepsPerSecond = 60;
inline constexpr std::chrono::nanoseconds kBounceStepPeriod{1'000'000'000 / kBounceStepsPerSecond};

// The help page, looked up relative to the current directory.
inline constexpr const char* kHelpFileName = "wendril.hlp";

struct DemoOptions {
  // Time between two bounce steps; zero runs the bounce unpaced, as fast as the screen updates
  // (for tests).
  std::chrono::nanoseconds step_period = kBounceStepPeriod;
  std::string help_file = kHelpFileName;
};

// Runs the demo on the library's screen until a key that the demo does not handle is pressed, then
// ends screen mode with endwin (the picture stays, the cursor shows on the last row at column 1).
// Returns the program's exit status, 0. It starts the library with initscr, so a program calls it
// once; nothing is released (the library never releases a window).
int run_demo(const DemoOptions& options);

}  // namespace wendril::demo

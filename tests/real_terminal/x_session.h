// Real terminal emulators for tests: a private X display (Xvfb), a terminal emulator window on it
// running a program, keys typed into it with xdotool (through the XTEST extension, as a keyboard
// would, not as sent events that terminals refuse), and the screen read back from the emulator
// itself. Everything is started by the test and ended by the objects that started it; anything
// that cannot be started throws, so a test that needs it fails rather than passing unseen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "eventually.h"
#include "run_command.h"
#include "screen_dump.h"
#include "temp_dir.h"
#include "x_display.h"

namespace wendril::test::x11 {

// Runs a program with a deadline of its own (see run_command.h).
inline CommandResult run_command(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env,
                                 std::chrono::milliseconds timeout = kPatience) {
  return test::run_command(argv, env, timeout);
}

// The process and the display are the test support's (x_display.h), shared with DOSBox's tests.
using test::Process;
using test::VirtualDisplay;

enum class Emulator { kXterm, kUrxvt };

struct TerminalOptions {
  std::string program;  // a path
  std::vector<std::string> args;
  std::string cwd;             // where the program runs; empty: the scratch folder
  std::string term = "xterm";  // TERM the emulator gives the program
  // Set for the program inside the terminal, as a user's shell profile sets them
  // (COLORTERM=..., NO_COLOR=...).
  std::vector<std::string> env;
  // Resources beyond those the test needs, "Name: value" each, as a user sets them in
  // ~/.Xresources (for xterm they apply to class XTerm, for urxvt to URxvt).
  std::vector<std::string> resources;
};

// A terminal emulator window, 80 x 25, at the display's top-left corner, running a program, with
// the keyboard's focus. The window and the program end with the object.
class TerminalWindow {
 public:
  // Throws when the emulator does not start or its window does not appear within kPatience.
  TerminalWindow(const VirtualDisplay& display, Emulator emulator, const TerminalOptions& options,
                 const std::string& folder);
  ~TerminalWindow();
  TerminalWindow(const TerminalWindow&) = delete;
  TerminalWindow& operator=(const TerminalWindow&) = delete;

  // Types keys, xdotool key names ("Up", "shift+F5", "alt+x", "KP_Add"), one after another.
  void type(const std::vector<std::string>& keys);
  // What the emulator shows, read from the emulator itself: xterm writes its screen as XHTML
  // (colours as RGB), urxvt through a small extension of its own (colours as palette entries).
  ScreenDump dump();
  // Whether the program in the window still runs (the emulator closes when it ends).
  [[nodiscard]] bool running() { return process_ && process_->running(); }
  // Ends the emulator as a closed window does: the program's terminal hangs up.
  void close();
  [[nodiscard]] Emulator emulator() const { return emulator_; }

 private:
  const VirtualDisplay& display_;
  Emulator emulator_;
  std::string folder_;
  std::string window_;
  std::optional<Process> process_;
};

}  // namespace wendril::test::x11

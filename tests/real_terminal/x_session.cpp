#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace wendril::test::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// The extension urxvt loads to dump its screen, beside this file in the source tree.
constexpr const char* kUrxvtExtensions = WENDRIL_URXVT_PERL_DIR;

}  // namespace

TerminalWindow::TerminalWindow(const VirtualDisplay& display, Emulator emulator,
                               const TerminalOptions& options, const std::string& folder)
    : display_(display), emulator_(emulator), folder_(folder) {
  const bool xterm = emulator == Emulator::kXterm;
  const std::string prefix = xterm ? "XTerm*" : "URxvt.";
  std::vector<std::string> resources = colour_resources();
  if (xterm) {
    // The screen dump, on a key that no test types: the XHTML dump, which holds only the rows
    // of the scrolling region, and the screen printed (to a file put in place whole once the
    // printer's pipe is closed after the print), which holds every row.
    resources.push_back("VT100.translations: #override <Key>Print: dump-html() print-everything()");
    resources.push_back("printAttributes: 2");
    resources.push_back(
        "printerCommand: cat > xterm-print.part && mv xterm-print.part xterm-print");
  } else {
    resources.push_back("keysym.Print: perl:screen-dump:dump");
    resources.push_back("screen-dump.file: " + folder + "/urxvt-dump");
    resources.push_back("scrollBar: false");
  }
  resources.insert(resources.end(), options.resources.begin(), options.resources.end());

  std::vector<std::string> argv = {xterm ? "/usr/bin/xterm" : "/usr/bin/urxvt", "-geometry",
                                   "80x25+0+0", "-tn", options.term};
  if (!xterm) {
    argv.insert(argv.end(), {"-perl-lib", kUrxvtExtensions, "-pe", "screen-dump"});
  }
  for (const std::string& r : resources) argv.insert(argv.end(), {"-xrm", prefix + r});
  // The program runs in its own folder; the emulator in the scratch folder, where xterm writes
  // its dumps.
  // The variables a user sets in the shell's profile are set inside the terminal: an emulator
  // may drop some of its own environment (xterm drops COLORTERM).
  argv.insert(argv.end(), {"-e", "/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                           options.cwd.empty() ? folder : options.cwd, "/usr/bin/env"});
  argv.insert(argv.end(), options.env.begin(), options.env.end());
  argv.push_back(options.program);
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  process_.emplace(argv, display.environment(), folder, folder + "/emulator.log");

  const CommandResult found = run_command({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible",
                                           "--pid", std::to_string(process_->pid())},
                                          display.environment());
  if (!found.ok() || found.output.empty()) {
    throw std::runtime_error("the terminal window did not appear: " +
                             read_file(folder + "/emulator.log"));
  }
  window_ = found.output.substr(0, found.output.find('\n'));
  display.xdotool({"mousemove", "40", "40"});
  display.xdotool({"windowfocus", "--sync", window_});
}

TerminalWindow::~TerminalWindow() { close(); }

// The program in the window is a session of its own on the emulator's terminal, out of the
// emulator's process group: it and what it started are ended with their group once the emulator
// has gone, whatever the test's outcome (the hangup normally ends them first).
void TerminalWindow::close() {
  if (!process_) return;
  const std::vector<pid_t> programs = children_of(process_->pid());
  process_->stop();
  process_.reset();
  for (const pid_t program : programs) end_process_group(program, kPatience);
}

void TerminalWindow::type(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"key", "--delay", "15"};
  args.insert(args.end(), keys.begin(), keys.end());
  display_.xdotool(args);
}

ScreenDump TerminalWindow::dump() {
  namespace fs = std::filesystem;
  const bool xterm = emulator_ == Emulator::kXterm;
  const auto dumps = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      const bool html = name.starts_with("xterm.") && name.ends_with(".xhtml");
      if (xterm ? html || name == "xterm-print" : name == "urxvt-dump") {
        found.push_back(entry.path());
      }
    }
    return found;
  };
  for (const fs::path& old : dumps()) fs::remove(old);
  type({"Print"});
  std::optional<ScreenDump> dump;
  const auto dumped = [&] {
    std::optional<ScreenDump> html;
    std::optional<ScreenDump> printed;
    for (const fs::path& path : dumps()) {
      const std::string text = read_file(path.string());
      if (!xterm) {
        dump = parse_urxvt_dump(text);
      } else if (path.filename() == "xterm-print") {
        printed = parse_xterm_print(text);
      } else {
        html = parse_xterm_html(text);
      }
    }
    if (html && printed) dump = merge_xterm_dumps(*html, *printed);
    return dump.has_value();
  };
  if (eventually(dumped)) return *dump;
  throw std::runtime_error("the terminal wrote no screen dump");
}

}  // namespace wendril::test::x11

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

std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

// The extension urxvt loads to dump its screen, beside this file in the source tree.
constexpr const char* kUrxvtExtensions = WENDRIL_URXVT_PERL_DIR;

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd, const std::string& log, int fd3) {
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (fd3 >= 0) {
      ::dup2(fd3, 3);
    }
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
}

Process::~Process() { stop(); }

bool Process::running() {
  if (reaped_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

void Process::stop(std::chrono::milliseconds grace) {
  if (reaped_) {
    ::kill(-pid_, SIGKILL);  // what it left running in its group
    return;
  }
  ::kill(-pid_, SIGTERM);
  (void)eventually([&] { return !running(); }, grace, std::chrono::milliseconds(5));
  if (!reaped_) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
  }
}

VirtualDisplay::VirtualDisplay(const std::string& folder) : folder_(folder) {
  int number[2];
  if (::pipe2(number, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // A display number of its own, told on descriptor 3 once the server listens.
  server_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                           "800x600x24", "-nolisten", "tcp", "-noreset"},
                  std::vector<std::string>{"PATH=/usr/bin:/bin"}, folder, folder + "/xvfb.log",
                  number[1]);
  ::close(number[1]);
  std::string told;
  const auto told_whole = [&] {
    pollfd p{number[0], POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char chunk[32];
      const ssize_t n = ::read(number[0], chunk, sizeof chunk);
      if (n <= 0) return true;  // the server ended
      told.append(chunk, static_cast<std::size_t>(n));
    }
    return told.find('\n') != std::string::npos;
  };
  (void)eventually(told_whole, kPatience, std::chrono::milliseconds(0));
  ::close(number[0]);
  if (told.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not start: " + read_file(folder + "/xvfb.log"));
  }
  name_ = ":" + told.substr(0, told.find('\n'));
}

std::vector<std::string> VirtualDisplay::environment() const {
  return {"DISPLAY=" + name_, "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
          "HOME=" + folder_};
}

std::string VirtualDisplay::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult result = run_command(argv, environment());
  if (!result.ok()) {
    std::string command;
    for (const std::string& a : argv) command += a + " ";
    throw std::runtime_error("failed: " + command + (result.timed_out ? "(timed out)" : ""));
  }
  return result.output;
}

TerminalWindow::TerminalWindow(const VirtualDisplay& display, Emulator emulator,
                               const TerminalOptions& options, const std::string& folder)
    : display_(display), emulator_(emulator), folder_(folder) {
  const bool xterm = emulator == Emulator::kXterm;
  const std::string prefix = xterm ? "XTerm*" : "URxvt.";
  std::vector<std::string> resources = colour_resources();
  if (xterm) {
    // The screen dump, on a key that no test types.
    resources.push_back("VT100.translations: #override <Key>Print: dump-html()");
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
      if (xterm ? name.starts_with("xterm.") && name.ends_with(".xhtml") : name == "urxvt-dump") {
        found.push_back(entry.path());
      }
    }
    return found;
  };
  for (const fs::path& old : dumps()) fs::remove(old);
  type({"Print"});
  std::optional<ScreenDump> dump;
  const auto dumped = [&] {
    for (const fs::path& path : dumps()) {
      const std::string text = read_file(path.string());
      dump = xterm ? parse_xterm_html(text) : parse_urxvt_dump(text);
      if (dump) return true;
    }
    return false;
  };
  if (eventually(dumped)) return *dump;
  throw std::runtime_error("the terminal wrote no screen dump");
}

}  // namespace wendril::test::x11

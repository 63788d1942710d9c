/*
 * Starts programs in process groups of their own and builds a private X display out of one of
 * them. The display's constructor starts Xvfb, reads the display number it picks from a pipe, then
 * runs xdotool until the server answers; only then can tests use it. Every later xdotool call is a
 * separate short-lived command with the display's environment. The server stops when the object
 * goes, or when the constructor throws after starting it.
 */
#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "eventually.h"
#include "run_command.h"
#include "temp_dir.h"

namespace wendril::test {
namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd, const std::string& log, int fd3) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = env;
  const std::vector<char*> args = exec_strings(arguments);
  const std::vector<char*> envp = exec_strings(environment);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // Parent and child both call setpgid, so the group exists whichever of them runs first, and stop
  // can signal it at once.
  if (pid_ == 0) {
    ::setpgid(0, 0);
    // 126 keeps a bad folder apart from 127, which not_executed takes as a failed execve.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    // Opened after the chdir, so a relative log path is taken from `cwd`. Appending keeps output
    // and error from overwriting each other.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // The copy made by dup2 stays open across execve even when `fd3` itself is marked
    // close-on-exec.
    if (fd3 >= 0) ::dup2(fd3, 3);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
}

Process::~Process() { stop(); }

bool Process::running() {
  if (reaped_) return false;
  // With WNOHANG, waitpid gives 0 while the program runs. Once it has been reaped its status is
  // kept in status_, and waitpid must not be asked about that pid again.
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

bool Process::not_executed() {
  return !running() && WIFEXITED(status_) && WEXITSTATUS(status_) == 127;
}

void Process::stop(std::chrono::milliseconds grace) {
  if (reaped_) {
    ::kill(-pid_, SIGKILL);  // what it left running in its group
    return;
  }
  ::kill(-pid_, SIGTERM);
  (void)eventually([&] { return !running(); }, grace, std::chrono::milliseconds(5));
  // Still running after `grace`: SIGKILL cannot be ignored, so the blocking wait that follows
  // comes to an end.
  if (!reaped_) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
}

VirtualDisplay::VirtualDisplay(const std::string& folder) : folder_(folder) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) {
    throw std::runtime_error("Xvfb cannot be run (is the xvfb package installed?)");
  }
  if (::access(kXdotool, X_OK) != 0) {
    throw std::runtime_error("xdotool cannot be run (is the xdotool package installed?)");
  }
  int number[2];
  if (::pipe2(number, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // A display number of its own, told on descriptor 3 once the server listens. -noreset: an X
  // server resets when its last client leaves, and refuses clients while it does (SDL opens the
  // display once to look and at once again to use it).
  server_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                           "800x600x24", "-nolisten", "tcp", "-noreset"},
                  std::vector<std::string>{"PATH=/usr/bin:/bin"}, folder, folder + "/xvfb.log",
                  number[1]);
  ::close(number[1]);
  std::string told;
  // The number may arrive in pieces, so it is whole only at the newline. The parent has closed its
  // own write end, so a server that dies gives end of file instead of a long wait.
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
  // told_whole is also true when the server ended, so the newline decides. A server that told "7"
  // and a newline becomes ":7" below.
  if (told.find('\n') == std::string::npos) {
    throw std::runtime_error("Xvfb did not start: " + read_file(folder + "/xvfb.log"));
  }
  name_ = ":" + told.substr(0, told.find('\n'));
  // Said ready; ready too once it answers a client.
  if (!eventually([&] { return try_xdotool({"getdisplaygeometry"}); }, kPatience)) {
    throw std::runtime_error("Xvfb on " + name_ + " does not answer");
  }
}

std::vector<std::string> VirtualDisplay::environment() const {
  return {"DISPLAY=" + name_, "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
          "HOME=" + folder_};
}

bool VirtualDisplay::try_xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {kXdotool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, environment(), kPatience).ok();
}

std::string VirtualDisplay::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {kXdotool};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult result = run_command(argv, environment(), kPatience);
  if (!result.ok()) {
    std::string command;
    for (const std::string& a : argv) command += a + " ";
    throw std::runtime_error("failed: " + command + (result.timed_out ? "(timed out)" : ""));
  }
  return result.output;
}

}  // namespace wendril::test

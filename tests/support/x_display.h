// What the tests that drive a program through an X display share: a program started in a process
// group of its own and ended with it, and a private X display (Xvfb) that answers clients, with
// xdotool run on it. The real-terminal tests put emulator windows on it; the DOSBox tests put
// DOSBox's window on it. Anything that cannot be started throws, so a test that needs it fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace wendril::test {

// A program started in a process group of its own, ended with its group (SIGTERM, then SIGKILL)
// and reaped by the destructor at the latest.
class Process {
 public:
  // `argv[0]` is a path; `env` the whole environment; the program's standard output and error go
  // to `log`, its input is /dev/null, and `fd3`, when not -1, becomes its descriptor 3. Throws
  // when it cannot be started.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& cwd, const std::string& log, int fd3 = -1);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool running();
  // Whether it ended because it could not be executed (exit status 127).
  [[nodiscard]] bool not_executed();
  // Sends SIGTERM to the group and waits for the end; SIGKILL after `grace`. A program asked to
  // end first tidies up (an X server takes its lock file and socket away, which a killed one
  // leaves for the next server to trip over).
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// An X display of its own: Xvfb on a display number that it picks itself (-displayfd), so tests
// can run side by side, ready once it answers a client; ended with the object.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& folder);
  [[nodiscard]] const std::string& name() const { return name_; }
  // A user's environment on this display: DISPLAY, PATH, a UTF-8 locale, HOME.
  [[nodiscard]] std::vector<std::string> environment() const;
  // Runs xdotool on this display; throws when it fails.
  std::string xdotool(const std::vector<std::string>& args) const;
  // The same, but a failure is only reported (false), for what may fail as the window goes.
  bool try_xdotool(const std::vector<std::string>& args) const;

 private:
  std::string folder_;
  std::string name_;
  std::optional<Process> server_;
};

}  // namespace wendril::test

// A program run in a pseudo-terminal, with the test as its terminal: what the program writes is fed
// to libvterm, the start-up queries are answered as the test says, and the program's reports
// (descriptor 3), messages (descriptor 2) and wait statuses are collected. Every wait is bounded;
// the destructor kills whatever is still running.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vterm_screen.h"

namespace wendril::test {

inline constexpr std::chrono::milliseconds kPatience{5000};

// How the test, as the terminal, answers the queries sent at start.
struct Answers {
  bool kitty = false;             // CSI ? 0 u
  int synchronized_update = -1;   // DECRPM value for mode 2026; -1 sends no DECRPM at all
  bool device_attributes = true;  // CSI ? 62 ; 22 c
  std::chrono::milliseconds delay{0};
};

struct ChildOptions {
  std::vector<std::string> args;  // after the program's path
  std::vector<std::pair<std::string, std::string>> set_env = {{"TERM", "xterm-256color"}};
  std::vector<std::string> unset_env = {"NO_COLOR", "COLORTERM"};
  int rows = 25;
  int columns = 80;
  bool job_control = false;    // run as a shell's foreground job: its own process group
  bool ignore_hangup = false;  // SIGHUP ignored, as under nohup
  bool stdin_not_tty = false;
  bool stdout_not_tty = false;
  Answers answers;
};

// The probe program built beside the tests.
std::string probe_path();

class PtyChild {
 public:
  explicit PtyChild(ChildOptions options, std::string program = probe_path());
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Collects what arrives until `done` holds or `timeout` passes; whether `done` held.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);
  // Collects for `time`, whatever arrives.
  void pump_for(std::chrono::milliseconds time);

  // The next line the program reported on descriptor 3.
  std::optional<std::string> next_report(std::chrono::milliseconds timeout = kPatience);
  // Waits for the probe's "ready".
  bool ready();
  // The next wait status (stopped and continued too, with job control); nullopt on timeout.
  std::optional<int> next_status(std::chrono::milliseconds timeout = kPatience);
  // Waits for the program to end; its wait status, or nullopt on timeout.
  std::optional<int> wait_end(std::chrono::milliseconds timeout = kPatience);

  void send(std::string_view bytes);
  void send_signal(int signal);
  // Gives the terminal a new size, as a terminal window does: the kernel sends SIGWINCH.
  void resize(int rows, int columns);
  // Closes the terminal's side: the program's terminal hangs up.
  void hang_up();

  [[nodiscard]] termios modes() const;
  [[nodiscard]] const termios& initial_modes() const { return initial_modes_; }
  [[nodiscard]] const std::string& output() const { return output_; }
  [[nodiscard]] const std::string& errors() const { return errors_; }
  [[nodiscard]] VtermScreen& screen() { return screen_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  void spawn(const std::string& program);
  void collect(int timeout_ms);
  void answer_queries();
  void reap();

  ChildOptions options_;
  VtermScreen screen_;
  termios initial_modes_{};
  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  int errors_fd_ = -1;
  int status_fd_ = -1;
  pid_t pid_ = -1;     // the program
  pid_t helper_ = -1;  // the job-control parent, when there is one
  bool ended_ = false;
  std::string output_;
  std::string errors_;
  std::string report_text_;
  std::string status_bytes_;
  std::deque<int> statuses_;
  bool answered_ = false;
  std::optional<std::chrono::steady_clock::time_point> answer_due_;
};

// Whether two sets of terminal modes are the same, flag for flag and control character for
// control character.
bool same_modes(const termios& a, const termios& b);
std::string describe_status(int status);

}  // namespace wendril::test

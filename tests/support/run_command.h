// A program run to its end for what it prints, for tests that drive outside tools (tmux, xdotool).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace wendril::test {

// The null-ended array of pointers that execve takes, into `strings` (which must outlive it).
inline std::vector<char*> exec_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct CommandResult {
  int status = -1;  // as waitpid gives it
  std::string output;
  bool timed_out = false;
  [[nodiscard]] bool ok() const { return !timed_out && status == 0; }
};

// Runs a program (a path) with `env` as its whole environment and standard input from /dev/null
// to its end, in a process group of its own; one that has not ended by `timeout` is killed, and
// so is whatever it left running in its group. What it printed on descriptor 1 is returned.
CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::chrono::milliseconds timeout);

// Ends process group `group` (SIGKILL) and waits until none of it is left, or `patience` has
// passed; whether none is left. For processes that are not the caller's children (a tmux pane's),
// which their own parent reaps.
bool end_process_group(pid_t group, std::chrono::milliseconds patience);
// Waits until process `pid` (not the caller's child) has ended, or `patience` has passed.
bool wait_until_gone(pid_t pid, std::chrono::milliseconds patience);
// The processes whose parent is `parent`, as /proc tells.
std::vector<pid_t> children_of(pid_t parent);

}  // namespace wendril::test

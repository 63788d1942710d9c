// A program run to its end for what it prints, for tests that drive outside tools (tmux, xdotool).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace wendril::test {

struct CommandResult {
  int status = -1;  // as waitpid gives it
  std::string output;
  bool timed_out = false;
  [[nodiscard]] bool ok() const { return !timed_out && status == 0; }
};

// Runs a program (a path) with `env` as its whole environment and standard input from /dev/null
// to its end; one that has not ended by `timeout` is killed. What it printed on descriptor 1 is
// returned.
CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::chrono::milliseconds timeout);

}  // namespace wendril::test

/*
 * Runs a program in a forked child whose standard output is a pipe, gathers what it writes until
 * the pipe ends or the deadline passes, and then reaps it. Pipe and fork failures throw, while a
 * failed exec shows only as exit code 127 in the status.
 */
#include "run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace wendril::test {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow the strings' buffers, so `strings` must outlive the result. The closing null
// marks the end of the list for execve.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::chrono::milliseconds timeout) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  CommandResult result;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    // Waiting at most 20 ms brings the loop back to the deadline check even while the child prints
    // nothing.
    if (::poll(&p, 1, 20) > 0) {
      char chunk[4096];
      const ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      result.output.append(chunk, static_cast<std::size_t>(n));
    }
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = status;
  return result;
}

}  // namespace wendril::test

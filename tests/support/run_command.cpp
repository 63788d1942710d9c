/*
 * Runs a program in a process group of its own, collects what it prints through a pipe, and
 * afterwards kills whatever is left of the group. The other functions deal with processes that
 * need not be the caller's children, so waitpid cannot serve them: they read /proc instead.
 * Zombies count as gone there, and the waiting functions try again until their time is up.
 */
#include "run_command.h"

#include "eventually.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace wendril::test {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::chrono::milliseconds timeout) {
  int out[2];
  // Both ends close on execve, so the program keeps only the copy that dup2 puts on descriptor 1,
  // which does not inherit the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // execve wants writable strings, so it gets pointers into these copies. They are built before
  // the fork, which leaves the child only system calls to make.
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = env;
  const std::vector<char*> args = exec_strings(arguments);
  const std::vector<char*> envp = exec_strings(environment);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  CommandResult result;
  const auto deadline = Clock::now() + timeout;
  // End of file comes once no process holds the write end, hence the parent's own close above. The
  // 20 ms poll keeps the deadline checked while the program is silent.
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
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
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::kill(-pid, SIGKILL);
  result.status = status;
  return result;
}

namespace {
// Whether `pid` is gone: no such process, or one that has ended and waits for its parent.
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  // The command name may itself hold spaces and parentheses, so the last ')' ends it: in "42 (a)
  // b) Z 1" the state Z stands two places after it.
  const std::size_t name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'Z';
}

// Every running process for which `wanted` holds.
template <typename Wanted>
std::vector<pid_t> processes(Wanted wanted) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (wanted(pid) && !gone(pid)) found.push_back(pid);
  }
  return found;
}

// The parent of `pid` (field 4 of /proc/<pid>/stat, after the command name); -1 when unknown.
pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return -1;
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream rest(text.substr(name_end + 1));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}
}  // namespace

std::vector<pid_t> children_of(pid_t parent) {
  return processes([parent](pid_t pid) { return parent_of(pid) == parent; });
}

bool end_process_group(pid_t group, std::chrono::milliseconds patience) {
  // Negated, 1 would make kill signal every process the caller may signal, and 0 would name the
  // caller's own group.
  if (group <= 1) return true;
  return eventually(
      [group] {
        ::kill(-group, SIGKILL);
        // The signal goes out again on each try, which catches a process forked between the last
        // kill and the scan.
        return processes([group](pid_t pid) { return ::getpgid(pid) == group; }).empty();
      },
      patience);
}

bool wait_until_gone(pid_t pid, std::chrono::milliseconds patience) {
  return eventually([pid] { return gone(pid); }, patience);
}

}  // namespace wendril::test

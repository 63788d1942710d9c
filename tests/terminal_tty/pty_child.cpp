/*
 * Opens a pseudo-terminal, forks the program onto its slave end and keeps the master end to play
 * the terminal. There is no background thread: output, reports, messages and wait statuses move
 * only while a caller waits, because each waiting method ends in pump_until, which repeats
 * collect. collect reads the descriptors into buffers, feeds terminal output to the screen, lets
 * answer_queries reply and queues statuses. next_report and next_status then take entries from
 * those buffers in order. With job control a helper process stands between test and program and
 * passes statuses through a pipe, its first message being the program's pid.
 */
#include "pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace wendril::test {
namespace {

using Clock = std::chrono::steady_clock;

// Limits how long a quiet program can delay the next check of a condition, a due answer or a wait
// status, none of which wakes poll.
constexpr int kSlice = 5;  // milliseconds per poll while collecting
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

void set_cloexec(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Builds the child's environment with overrides taking the place of inherited entries. An
// inherited TERM=vt100 is dropped when set_env has TERM, and the new TERM is appended, so the
// program does not find two. A name in both lists is still set, since unset_env filters only
// inherited entries.
std::vector<std::string> environment_for(const ChildOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    const bool unset = std::find(options.unset_env.begin(), options.unset_env.end(), name) !=
                       options.unset_env.end();
    const bool replaced = std::any_of(options.set_env.begin(), options.set_env.end(),
                                      [&](const auto& kv) { return kv.first == name; });
    if (!unset && !replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : options.set_env) env.push_back(name + "=" + value);
  return env;
}

// The result points into the strings themselves, so the vector passed in must outlive it and stay
// unchanged. The closing null is the end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Appends what `fd` has to `to`; false when it is at its end.
bool drain(int fd, std::string& to) {
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) {
    to.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted or empty read is not the end; zero bytes or any other error is.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

bool final_status(int status) { return WIFEXITED(status) || WIFSIGNALED(status); }

// Runs in the forked child: the program, or with job control a tiny shell that makes the program
// its foreground job and reports the program's wait statuses. Never returns.
[[noreturn]] void run_child(const ChildOptions& options, int slave, int master, int report,
                            int errors, int status, const char* path, char** argv, char** envp) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(options.stdin_not_tty ? null : slave, 0);
  ::dup2(options.stdout_not_tty ? null : slave, 1);
  ::dup2(errors, 2);
  ::dup2(report, 3);
  // Copies made by dup2 stay open across exec, so the originals can go. The status pipe is left
  // out because the helper still writes to it.
  for (int fd : {slave, master, report, errors, null}) {
    if (fd > 3) ::close(fd);
  }
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  // A blocked-signal mask survives fork and exec, so one inherited from the test runner would keep
  // signals from the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // An ignored signal stays ignored across exec, unlike one with a handler.
  if (options.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
  // Here the program replaces the forked child, so the pid spawn got from fork is the program's
  // own.
  if (!options.job_control) {
    ::execve(path, argv, envp);
    ::_exit(127);
  }
  ::signal(SIGTTOU, SIG_IGN);
  // Both processes set the group and the foreground, so it holds whichever runs first. SIGTTOU is
  // ignored around this because tcsetpgrp from a background group would otherwise stop the caller;
  // the job restores the default before exec.
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(0, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::close(status);
    ::execve(path, argv, envp);
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(0, job);
  // The pid must go out before any status, as the pipe carries bare integers with nothing to tell
  // them apart.
  [[maybe_unused]] ssize_t n = ::write(status, &job, sizeof job);
  for (;;) {
    int st = 0;
    const pid_t r = ::waitpid(job, &st, WUNTRACED | WCONTINUED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    n = ::write(status, &st, sizeof st);
    if (final_status(st)) break;
  }
  ::_exit(0);
}

}  // namespace

std::string probe_path() { return WENDRIL_TTY_PROBE; }

// options_ is declared before screen_, so it is already filled when the screen takes its size from
// it.
PtyChild::PtyChild(ChildOptions options, std::string program)
    : options_(std::move(options)), screen_(options_.rows, options_.columns) {
  spawn(program);
}

void PtyChild::spawn(const std::string& program) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Neither end leaks into the program beyond the copies made for it. The modes are read next,
  // before the fork, so initial_modes_ holds what the program finds at start.
  set_cloexec(master_);
  set_cloexec(slave_);
  ::tcgetattr(slave_, &initial_modes_);
  int report[2], errors[2], status[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0 ||
      (options_.job_control && ::pipe2(status, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  // All strings and pointer arrays are made before the fork, leaving the child only system calls
  // to make. Arguments {"keys", "2"} become the program's path, "keys", "2" and a null.
  std::vector<std::string> args = {program};
  args.insert(args.end(), options_.args.begin(), options_.args.end());
  std::vector<std::string> env = environment_for(options_);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    run_child(options_, slave_, master_, report[1], errors[1], status[1], program.c_str(),
              argv.data(), envp.data());
  }
  ::close(report[1]);
  ::close(errors[1]);
  report_ = report[0];
  errors_fd_ = errors[0];
  if (!options_.job_control) {
    pid_ = child;
    return;
  }
  ::close(status[1]);
  status_fd_ = status[0];
  helper_ = child;
  // pid_ is still -1 during this wait, which keeps collect from decoding the pid's bytes as a wait
  // status. Setting pid_ below turns that decoding on.
  pid_t job = -1;
  // The helper reports the job's pid first.
  pump_until([&] { return status_bytes_.size() >= sizeof job; });
  if (status_bytes_.size() < sizeof job) throw std::runtime_error("no job started");
  std::memcpy(&job, status_bytes_.data(), sizeof job);
  status_bytes_.erase(0, sizeof job);
  pid_ = job;
}

// Once ended_ is set the program may have been reaped and its number reused, so it gets no signal.
// The helper stays unreaped until reap, so its number is still its own.
PtyChild::~PtyChild() {
  if (!ended_ && pid_ > 0) ::kill(pid_, SIGKILL);
  if (helper_ > 0) ::kill(helper_, SIGKILL);
  reap();
  for (int fd : {master_, slave_, report_, errors_fd_, status_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

// Only a direct child can be waited for: the helper when there is one, otherwise the program. If
// collect has already taken the final status, waitpid fails and the loop ends at once.
void PtyChild::reap() {
  const pid_t direct = helper_ > 0 ? helper_ : pid_;
  if (direct <= 0) return;
  int status = 0;
  while (::waitpid(direct, &status, 0) < 0 && errno == EINTR) {
  }
}

void PtyChild::answer_queries() {
  // Searching all output so far finds a query even when it arrives split over two reads. The delay
  // counts from when the query is first seen, and the answers go out once per child.
  if (!answered_ && !answer_due_ && output_.find(kDeviceAttributesQuery) != std::string::npos) {
    answer_due_ = Clock::now() + options_.answers.delay;
  }
  if (answered_ || !answer_due_ || Clock::now() < *answer_due_ || master_ < 0) return;
  answered_ = true;
  const Answers& a = options_.answers;
  std::string reply;
  if (a.kitty) reply += "\x1b[?0u";
  if (a.synchronized_update >= 0) {
    reply += "\x1b[?2026;" + std::to_string(a.synchronized_update) + "$y";
  }
  if (a.device_attributes) reply += "\x1b[?62;22c";
  send(reply);
}

// One round of at most one read per descriptor. A poll that times out still goes on to the answers
// and statuses below.
void PtyChild::collect(int timeout_ms) {
  std::vector<pollfd> fds;
  for (int fd : {master_, report_, errors_fd_, status_fd_}) {
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  if (::poll(fds.data(), fds.size(), timeout_ms) > 0) {
    for (pollfd& p : fds) {
      // A pipe whose writers are gone may report POLLHUP without POLLIN. It has to be read too, so
      // that its end is noticed and the descriptor closed; otherwise poll would return at once
      // every round.
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      if (p.fd == master_) {
        std::string bytes;
        if (drain(master_, bytes)) {
          output_ += bytes;
          screen_.feed(bytes);
        }
      } else if (p.fd == report_) {
        if (!drain(report_, report_text_)) {
          ::close(report_);
          report_ = -1;
        }
      } else if (p.fd == errors_fd_) {
        if (!drain(errors_fd_, errors_)) {
          ::close(errors_fd_);
          errors_fd_ = -1;
        }
      } else if (p.fd == status_fd_) {
        if (!drain(status_fd_, status_bytes_)) {
          ::close(status_fd_);
          status_fd_ = -1;
        }
      }
    }
  }
  answer_queries();
  // The helper's statuses come as raw ints after the pid, which spawn takes out first.
  if (helper_ > 0 && pid_ > 0) {
    // A partial status waits for the rest: with four-byte ints, six bytes yield one status and
    // leave two.
    while (status_bytes_.size() >= sizeof(int)) {
      int st = 0;
      std::memcpy(&st, status_bytes_.data(), sizeof st);
      status_bytes_.erase(0, sizeof st);
      statuses_.push_back(st);
    }
  }
  // Without a helper the test is the parent and asks directly. ended_ stops further calls once the
  // program has been reaped.
  if (helper_ < 0 && pid_ > 0 && !ended_) {
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG | WUNTRACED | WCONTINUED);
    if (r == pid_) {
      statuses_.push_back(st);
      if (final_status(st)) ended_ = true;
    }
  }
}

bool PtyChild::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Testing the condition before the deadline lets a zero timeout succeed on what is already
    // buffered, and gives the last round's data a check.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    collect(kSlice);
  }
}

void PtyChild::pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

std::optional<std::string> PtyChild::next_report(std::chrono::milliseconds timeout) {
  if (!pump_until([&] { return report_text_.find('\n') != std::string::npos; }, timeout)) {
    return std::nullopt;
  }
  // Later lines stay buffered for the next call; on a timeout an unfinished line stays as well.
  const std::size_t end = report_text_.find('\n');
  std::string line = report_text_.substr(0, end);
  report_text_.erase(0, end + 1);
  return line;
}

bool PtyChild::ready() { return next_report() == "ready"; }

std::optional<int> PtyChild::next_status(std::chrono::milliseconds timeout) {
  if (!pump_until([&] { return !statuses_.empty(); }, timeout)) return std::nullopt;
  const int st = statuses_.front();
  statuses_.pop_front();
  // With a helper, collect only queues statuses, so the end is recorded here, when the final one
  // is handed out.
  if (final_status(st)) ended_ = true;
  return st;
}

// One deadline covers every status: if a stop arrives after 3000 of 5000 ms, 2000 remain. Stops
// and continues met on the way are consumed and not returned.
std::optional<int> PtyChild::wait_end(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const std::optional<int> st = next_status(std::max(left, std::chrono::milliseconds(0)));
    if (!st) return std::nullopt;
    if (final_status(*st)) {
      // What the program wrote last may still be on its way.
      pump_for(std::chrono::milliseconds(20));
      return st;
    }
  }
}

void PtyChild::send(std::string_view bytes) {
  if (master_ < 0) return;
  // A write may take only part of the bytes, so the rest is sent in further rounds. Other failures
  // end the sending without a report to the caller.
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reaches the program's process alone, whereas a signal key typed at the terminal goes to the
// whole foreground group.
void PtyChild::send_signal(int signal) { ::kill(pid_, signal); }

void PtyChild::resize(int rows, int columns) {
  // The screen changes size first, so whatever the program draws in response to SIGWINCH is fed to
  // a screen of the new size.
  screen_.resize(rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyChild::hang_up() {
  // The test's own slave descriptor would keep the terminal from hanging up.
  ::close(slave_);
  slave_ = -1;
  ::close(master_);
  // The value -1 makes collect, send, answer_queries and the destructor pass over the closed
  // descriptor.
  master_ = -1;
}

// Reads through the slave descriptor the test keeps open, so the modes can still be inspected
// after the program has ended.
termios PtyChild::modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Gives text for failure messages, such as "exit 1" for a normal end with status 1.
std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
  if (WIFSTOPPED(status)) return std::string("stopped by ") + ::strsignal(WSTOPSIG(status));
  if (WIFCONTINUED(status)) return "continued";
  return "status " + std::to_string(status);
}

}  // namespace wendril::test

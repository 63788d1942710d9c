#include "pty_child.h"

#include "run_command.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wendril::test {
namespace {

using Clock = std::chrono::steady_clock;

// A program that is still running is looked at this often while waiting for it to end.
constexpr int kExitPollMs = 5;
// The longest single wait while pumping, so that the condition is looked at often enough.
constexpr int kPumpSliceMs = 20;
// The last of the start-up queries; the scripted answers follow it.
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
// The descriptor on which the program writes its reports.
constexpr int kReportsFd = 3;
// Descriptors the child needs while it sets up 0 to 3 are moved at least this high first.
constexpr int kFirstSpareFd = 10;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

std::string proc_path(pid_t pid, const char* file) {
  return "/proc/" + std::to_string(pid) + "/" + file;
}

std::string read_proc(pid_t pid, const char* file) {
  std::ifstream in(proc_path(pid, file));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold blanks and
// parentheses: field 3 (the state) comes first.
std::vector<std::string> stat_fields(pid_t pid) {
  const std::string stat = read_proc(pid, "stat");
  const std::size_t name_end = stat.rfind(')');
  std::vector<std::string> fields;
  if (name_end == std::string::npos) return fields;
  std::istringstream rest(stat.substr(name_end + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

bool final_status(int status) { return WIFEXITED(status) || WIFSIGNALED(status); }

bool make_pipe(int& read_end, int& write_end) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  read_end = ends[0];
  write_end = ends[1];
  return true;
}

void set_nonblocking(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Appends one read of the pipe `fd` to `to`; at its end closes it and sets it to -1. How many
// bytes came.
std::size_t take_from(int& fd, std::string& to) {
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n > 0) {
    to.append(chunk, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ::close(fd);
    fd = -1;
  }
  return 0;
}

// Reads exactly `size` bytes from the blocking descriptor `fd`; false at its end first.
bool read_whole(int fd, void* into, std::size_t size) {
  auto* at = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t n = ::read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The child's ends of the pipes to the test: -1 for those not asked for.
struct ChildEnds {
  int launch = -1;   // why the program could not be started (closed by a successful exec)
  int errors = -1;   // its descriptor 2
  int reports = -1;  // its descriptor 3
  int shell = -1;    // the job-control shell's wait statuses, after the job's pid
  int resume = -1;   // a byte for each stopped job the shell is to bring back (fg)
};

// Tells the parent why the child could not become the program, and ends the child.
[[noreturn]] void fail_child(int launch) {
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(launch, &error, sizeof error);
  ::_exit(127);
}

// The job-control shell, in the child: starts the program as a job in a process group of its
// own, gives it the terminal's foreground, and passes on its pid and then each of its wait
// statuses through `shell` until it has ended.
[[noreturn]] void run_shell(int tty, int launch, int shell, int resume, const char* path,
                            char* const* argv, char* const* envp) {
  // Handing the terminal to the job is a write to the terminal's settings from outside its
  // foreground, which would stop the shell.
  ::signal(SIGTTOU, SIG_IGN);
  const pid_t job = ::fork();
  if (job < 0) fail_child(launch);
  if (job == 0) {
    // Both sides set the group and the foreground, so that neither order of running races.
    ::setpgid(0, 0);
    ::tcsetpgrp(tty, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::execve(path, argv, envp);
    fail_child(launch);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(tty, job);
  // The shell outlives a hangup, so that the job's end is still told.
  ::signal(SIGHUP, SIG_IGN);
  [[maybe_unused]] ssize_t n = ::write(shell, &job, sizeof job);
  ::close(launch);
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(job, &status, WUNTRACED | WCONTINUED);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    n = ::write(shell, &status, sizeof status);
    if (final_status(status)) break;
    if (resume >= 0 && WIFSTOPPED(status)) {
      // As an interactive shell does: the terminal is the shell's while the job is stopped (a
      // resize is told to the shell, not to the job), and fg gives it back and continues the job.
      ::tcsetpgrp(tty, ::getpgrp());
      char byte = 0;
      while (::read(resume, &byte, 1) < 0 && errno == EINTR) {
      }
      ::tcsetpgrp(tty, job);
      ::kill(-job, SIGCONT);
    }
  }
  ::_exit(0);
}

// What the child does between fork and exec: only async-signal-safe calls. On failure the errno
// goes to the parent through `ends.launch`.
[[noreturn]] void become_program(const PtyOptions& options, int slave, int master, ChildEnds ends,
                                 char* const* argv, char* const* envp) {
  ::close(master);
  // Whatever else the test process holds open stays out of the program.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // Out of the way of descriptors 0 to 3, which are set up from them. The shell, which runs no
  // exec, must hold no other copy of `launch`, or the parent would wait for its end.
  const int launch = ::fcntl(ends.launch, F_DUPFD_CLOEXEC, kFirstSpareFd);
  if (launch < 0) fail_child(ends.launch);
  ::close(ends.launch);
  const auto spare = [launch](int fd) {
    if (fd < 0) return -1;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstSpareFd);
    if (moved < 0) fail_child(launch);
    ::close(fd);
    return moved;
  };
  const int tty = spare(slave);
  const int errors = spare(ends.errors);
  const int reports = spare(ends.reports);
  const int shell = spare(ends.shell);
  const int resume = spare(ends.resume);
  int null = -1;
  if (options.stdin_not_tty || options.stdout_not_tty) {
    const int opened = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (opened < 0) fail_child(launch);
    null = spare(opened);
  }
  // A session of its own with the terminal as its controlling terminal, as a login shell gives.
  if (::setsid() < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) fail_child(launch);
  if (::dup2(options.stdin_not_tty ? null : tty, 0) < 0 ||
      ::dup2(options.stdout_not_tty ? null : tty, 1) < 0 ||
      ::dup2(errors >= 0 ? errors : tty, 2) < 0 ||
      (reports >= 0 && ::dup2(reports, kReportsFd) < 0)) {
    fail_child(launch);
  }
  // A shell starts a program with every signal at its default and none blocked; the test
  // runner's own dispositions (an ignored SIGHUP, say) must not leak into it.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number = 1; number < NSIG; ++number) ::sigaction(number, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
  // Tests end programs with fatal signals on purpose; they leave no core files behind.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) fail_child(launch);
  if (options.gid && (::setgroups(0, nullptr) != 0 || ::setgid(*options.gid) != 0)) {
    fail_child(launch);
  }
  if (options.uid && ::setuid(*options.uid) != 0) fail_child(launch);
  if (options.stack_limit) {
    const rlimit stack{*options.stack_limit, *options.stack_limit};
    if (::setrlimit(RLIMIT_STACK, &stack) != 0) fail_child(launch);
  }
  if (options.job_control) {
    run_shell(tty, launch, shell, resume, options.program.c_str(), argv, envp);
  }
  ::execve(options.program.c_str(), argv, envp);
  fail_child(launch);
}

}  // namespace

std::string ExitStatus::describe() const {
  if (timed_out) return "still running at the deadline (killed)";
  if (exited) return "exited with status " + std::to_string(code);
  return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
}

PtyChild::PtyChild(const PtyOptions& options)
    : screen_(options.rows, options.columns),
      answer_queries_(options.answer_queries),
      answers_(options.answers),
      job_control_(options.job_control) {
  screen_.feed(options.terminal_setup);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The kernel's default modes for a new terminal are what a shell hands a program: cooked.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  set_nonblocking(master_);
  ::tcgetattr(slave_, &initial_modes_);

  std::vector<std::string> args{options.program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = options.env;
  // A sanitizer build's settings for the run reach the programs it starts, whatever environment
  // a test gives them: they say how the sanitizer itself behaves, not the program.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    const std::string prefix = std::string(name) + "=";
    const bool given = std::any_of(env.begin(), env.end(),
                                   [&](const std::string& e) { return e.starts_with(prefix); });
    if (value != nullptr && !given) env.push_back(prefix + value);
  }
  const std::vector<char*> argv = exec_strings(args);
  const std::vector<char*> envp = exec_strings(env);

  // A constructor that throws runs no destructor: everything opened is closed here.
  ChildEnds ends;
  int launch = -1;
  const auto close_child_ends = [&ends] {
    for (int* fd : {&ends.launch, &ends.errors, &ends.reports, &ends.shell, &ends.resume}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  };
  const auto give_up = [&](const std::string& why) {
    close_child_ends();
    if (launch >= 0) ::close(launch);
    close_descriptors();
    throw std::runtime_error(why);
  };
  if (!make_pipe(launch, ends.launch) ||
      (options.capture_errors && !make_pipe(errors_fd_, ends.errors)) ||
      (options.capture_reports && !make_pipe(reports_fd_, ends.reports)) ||
      (options.job_control && !make_pipe(shell_fd_, ends.shell)) ||
      (options.job_control && options.shell_takes_terminal &&
       !make_pipe(ends.resume, resume_fd_))) {
    give_up(std::string("pipe2: ") + std::strerror(errno));
  }
  const pid_t child = ::fork();
  if (child < 0) give_up(std::string("fork: ") + std::strerror(errno));
  if (child == 0) become_program(options, slave_, master_, ends, argv.data(), envp.data());

  close_child_ends();
  if (options.job_control) {
    shell_ = child;
  } else {
    pid_ = child;
  }
  int error = 0;
  const bool failed = read_whole(launch, &error, sizeof error);
  ::close(launch);
  launch = -1;
  if (failed) {
    // The child that failed has ended; under job control its shell ends after it.
    int status = 0;
    ::waitpid(child, &status, 0);
    reaped_ = true;
    give_up("cannot start " + options.program + ": " + std::strerror(error));
  }
  if (options.job_control && !read_whole(shell_fd_, &pid_, sizeof pid_)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    give_up("the shell started no job");
  }
  for (int fd : {errors_fd_, reports_fd_, shell_fd_}) set_nonblocking(fd);
}

PtyChild::~PtyChild() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait_for_end();
  }
  // Whatever the program started in its process group (a shell-out's children) and left behind
  // ends with it, whatever the test's outcome.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
  close_descriptors();
}

void PtyChild::close_descriptors() {
  for (int* fd : {&master_, &slave_, &errors_fd_, &reports_fd_, &shell_fd_, &resume_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::size_t PtyChild::read_once(int timeout_ms, std::size_t most) {
  // Answers that are due must not wait for the end of a long poll.
  if (answers_due_ && !answered_) timeout_ms = std::min(timeout_ms, remaining_ms(*answers_due_));
  if (!answers_rest_.empty()) timeout_ms = std::min(timeout_ms, remaining_ms(rest_due_));
  pollfd fds[4];
  nfds_t count = 0;
  for (int fd : {master_, errors_fd_, reports_fd_, shell_fd_}) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  std::size_t taken = 0;
  if (::poll(fds, count, timeout_ms) > 0) {
    for (nfds_t i = 0; i < count; ++i) {
      const pollfd& p = fds[i];
      if (p.fd == master_) {
        if ((p.revents & POLLIN) != 0) taken += read_output(most);
      } else if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (p.fd == errors_fd_) {
          taken += take_from(errors_fd_, errors_);
        } else if (p.fd == reports_fd_) {
          taken += take_from(reports_fd_, reports_);
        } else {
          taken += take_statuses();
        }
      }
    }
  }
  answer_start_queries();
  return taken;
}

std::size_t PtyChild::read_output(std::size_t most) {
  char chunk[kReadChunk];
  const ssize_t n = ::read(master_, chunk, std::min(most, sizeof chunk));
  if (n <= 0) return 0;
  const auto count = static_cast<std::size_t>(n);
  const std::size_t searched_to = output_.size();
  output_.append(chunk, count);
  screen_.feed(std::string_view(chunk, count));
  const std::string replies = screen_.take_output();
  if (answers_) {
    // The query may have come split across two reads.
    const std::size_t from = searched_to - std::min(searched_to, kDeviceAttributesQuery.size());
    if (!answers_due_ && output_.find(kDeviceAttributesQuery, from) != std::string::npos) {
      answers_due_ = Clock::now() + answers_->delay;
    }
  } else if (answer_queries_) {
    send_answers(replies);
  }
  return count;
}

void PtyChild::send_answers(std::string_view answers) {
  while (!answers.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, answers.data(), answers.size());
    if (n > 0) {
      answers.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      break;
    }
  }
}

void PtyChild::resume_job() {
  const char byte = 1;
  if (resume_fd_ >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(resume_fd_, &byte, 1);
  }
}

void PtyChild::answer_start_queries() {
  if (!answers_rest_.empty() && Clock::now() >= rest_due_) {
    send_answers(answers_rest_);
    answers_rest_.clear();
  }
  if (answered_ || !answers_due_ || Clock::now() < *answers_due_) return;
  answered_ = true;
  const Answers& a = *answers_;
  std::string reply;
  if (a.kitty) reply += "\x1b[?0u";
  if (a.synchronized_update >= 0) {
    reply += "\x1b[?2026;" + std::to_string(a.synchronized_update) + "$y";
  }
  if (a.bracketed_paste >= 0) reply += "\x1b[?2004;" + std::to_string(a.bracketed_paste) + "$y";
  if (a.meta_sends_escape >= 0) {
    reply += "\x1b[?1036;" + std::to_string(a.meta_sends_escape) + "$y";
  }
  if (a.application_keypad >= 0) {
    reply += "\x1b[?66;" + std::to_string(a.application_keypad) + "$y";
  }
  if (a.position_column > 0) reply += "\x1b[1;" + std::to_string(a.position_column) + "R";
  if (a.cursor_style >= 0) reply += "\x1bP1$r" + std::to_string(a.cursor_style) + " q\x1b\\";
  if (a.device_attributes) reply += "\x1b[?62;22c";
  const std::size_t cut = a.cut_after.empty() ? std::string::npos : reply.find(a.cut_after);
  if (cut != std::string::npos) {
    answers_rest_ = reply.substr(cut + a.cut_after.size());
    reply.erase(cut + a.cut_after.size());
    rest_due_ = Clock::now() + a.rest_delay;
  }
  send_answers(reply);
}

bool PtyChild::write(std::string_view bytes, bool read_output, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    if (master_ < 0) return false;
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (Clock::now() >= deadline) return false;
    pollfd p{master_, static_cast<short>(POLLOUT | (read_output ? POLLIN : 0)), 0};
    ::poll(&p, 1, std::min(remaining_ms(deadline), 50));
    if (read_output && (p.revents & POLLIN) != 0) read_once(0);
  }
  return true;
}

bool PtyChild::write_paced(std::string_view bytes, std::size_t per_second) {
  constexpr std::size_t kPiece = 512;
  const Clock::time_point start = Clock::now();
  for (std::size_t sent = 0; sent < bytes.size();) {
    const std::size_t piece = std::min(kPiece, bytes.size() - sent);
    if (!write(bytes.substr(sent, piece))) return false;
    sent += piece;
    const Clock::time_point due =
        start + std::chrono::microseconds(sent * 1'000'000 / std::max<std::size_t>(per_second, 1));
    while (Clock::now() < due) read_once(remaining_ms(due));
  }
  return true;
}

std::size_t PtyChild::read_some(std::size_t most) {
  const std::size_t before = output_.size();
  read_once(0, most);
  return output_.size() - before;
}

void PtyChild::pump_for(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  while (Clock::now() < deadline) read_once(remaining_ms(deadline));
}

bool PtyChild::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  if (done()) return true;
  while (Clock::now() < deadline) {
    const std::size_t got = read_once(std::min(remaining_ms(deadline), kPumpSliceMs));
    if (done()) return true;
    if (got == 0 && !running()) {
      // A program that has ended changes nothing more once what it said before is read.
      while (read_once(0) > 0) {
      }
      return done();
    }
  }
  return false;
}

bool PtyChild::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  Clock::time_point last_byte = Clock::now();
  for (;;) {
    const Clock::time_point quiet_end = last_byte + quiet;
    const int wait = std::max(1, std::min(remaining_ms(quiet_end), remaining_ms(deadline)));
    if (read_once(wait) > 0) {
      last_byte = Clock::now();
    } else if (Clock::now() >= quiet_end) {
      // Quiet, but that proves nothing while the program still has typed bytes to read or is
      // busy computing its next picture.
      if (!running() || (asleep() && unread_input() == 0)) return true;
    }
    if (Clock::now() >= deadline) return false;
  }
}

std::optional<std::string> PtyChild::next_report(std::chrono::milliseconds timeout) {
  if (!pump_until([&] { return reports_.find('\n') != std::string::npos; }, timeout)) {
    return std::nullopt;
  }
  const std::size_t end = reports_.find('\n');
  std::string line = reports_.substr(0, end);
  reports_.erase(0, end + 1);
  return line;
}

void PtyChild::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &size);
  screen_.resize(rows, columns);
}

void PtyChild::close_master() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = master_ = -1;
}

void PtyChild::signal(int number) const {
  if (!reaped_ && pid_ > 0) ::kill(pid_, number);
}

void PtyChild::reap(int status) {
  reaped_ = true;
  status_ = {};
  status_.exited = WIFEXITED(status);
  status_.code = status_.exited ? WEXITSTATUS(status) : 0;
  status_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (shell_ > 0) {
    // The shell ends once it has told of the job's end.
    while (::waitpid(shell_, nullptr, 0) < 0 && errno == EINTR) {
    }
    shell_ = -1;
  }
}

std::size_t PtyChild::take_statuses() {
  if (reaped_) return 0;
  if (!job_control_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) reap(status);
    return 0;
  }
  std::size_t taken = 0;
  while (shell_fd_ >= 0) {
    const std::size_t got = take_from(shell_fd_, shell_bytes_);
    if (got == 0) break;
    taken += got;
  }
  while (!reaped_ && shell_bytes_.size() >= sizeof(int)) {
    int status = 0;
    std::memcpy(&status, shell_bytes_.data(), sizeof status);
    shell_bytes_.erase(0, sizeof status);
    if (final_status(status)) {
      reap(status);
    } else {
      job_statuses_.push_back(status);
    }
  }
  if (!reaped_ && shell_fd_ < 0) {
    // The shell has gone without telling of the job's end (it was killed from outside); the job,
    // which nobody here can wait for any more, is ended as at a deadline.
    ::kill(pid_, SIGKILL);
    reap(W_EXITCODE(0, SIGKILL));
  }
  return taken;
}

void PtyChild::wait_for_end() {
  if (!job_control_) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reap(status);
    return;
  }
  for (take_statuses(); !reaped_; take_statuses()) {
    pollfd p{shell_fd_, POLLIN, 0};
    ::poll(&p, 1, -1);
  }
}

bool PtyChild::running() {
  take_statuses();
  return !reaped_;
}

ExitStatus PtyChild::wait_exit(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (running()) {
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      wait_for_end();
      status_.timed_out = true;
      return status_;
    }
    // The program's last words (giving the terminal back) must not wait on a full output.
    read_once(std::min(remaining_ms(deadline), kExitPollMs));
  }
  // What it wrote just before it ended.
  while (read_once(0) > 0) {
  }
  return status_;
}

std::optional<int> PtyChild::next_job_status(std::chrono::milliseconds timeout) {
  if (!pump_until([&] { return !job_statuses_.empty(); }, timeout)) return std::nullopt;
  const int status = job_statuses_.front();
  job_statuses_.pop_front();
  return status;
}

termios PtyChild::modes() const {
  termios t{};
  if (slave_ >= 0) ::tcgetattr(slave_, &t);
  return t;
}

void PtyChild::set_modes(const termios& modes) const {
  if (slave_ >= 0) ::tcsetattr(slave_, TCSANOW, &modes);
}

int PtyChild::unread_input() const {
  int count = 0;
  if (slave_ >= 0) ::ioctl(slave_, FIONREAD, &count);
  return count;
}

bool PtyChild::asleep() const {
  if (reaped_) return false;
  const std::vector<std::string> fields = stat_fields(pid_);
  return !fields.empty() && fields[0] == "S";
}

bool PtyChild::blocked_in_write() const {
  if (reaped_ || !asleep()) return false;
  std::istringstream syscall(read_proc(pid_, "syscall"));
  long number = -1;
  syscall >> number;
  return number == SYS_write;
}

std::optional<std::chrono::nanoseconds> PtyChild::cpu_time() const {
  if (reaped_) return std::nullopt;
  const std::vector<std::string> fields = stat_fields(pid_);
  // utime and stime are fields 14 and 15, in clock ticks.
  constexpr std::size_t kUtime = 14 - 3;
  constexpr std::size_t kStime = 15 - 3;
  if (fields.size() <= kStime) return std::nullopt;
  const long long ticks = std::stoll(fields[kUtime]) + std::stoll(fields[kStime]);
  const long per_second = ::sysconf(_SC_CLK_TCK);
  return std::chrono::nanoseconds(ticks * 1'000'000'000LL / per_second);
}

std::optional<long> PtyChild::peak_rss_kib() const {
  if (reaped_) return std::nullopt;
  std::istringstream status(read_proc(pid_, "status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace wendril::test

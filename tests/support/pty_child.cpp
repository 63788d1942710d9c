#include "pty_child.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wendril::test {
namespace {

using Clock = std::chrono::steady_clock;

// A program that is still running is looked at this often while waiting for it to end.
constexpr int kExitPollMs = 5;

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

// Tells the parent why the child could not become the program, and ends the child.
[[noreturn]] void fail_child(int report) {
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

// What the child does between fork and exec: only async-signal-safe calls. On failure the errno
// goes to the parent through `report` (closed on a successful exec).
[[noreturn]] void become_program(int slave, int master, int report, const PtyOptions& options,
                                 char* const* argv, char* const* envp) {
  const auto fail = [report] { fail_child(report); };
  ::close(master);
  // A session of its own with the terminal as its controlling terminal, as a login shell gives.
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) fail();
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(slave, fd) < 0) fail();
  }
  if (slave > 2) ::close(slave);
  // A shell starts a program with every signal at its default and none blocked; the test
  // runner's own dispositions (an ignored SIGHUP, say) must not leak into it.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number = 1; number < NSIG; ++number) ::sigaction(number, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Whatever else the test process holds open stays out of the program.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) fail();
  if (options.gid && (::setgroups(0, nullptr) != 0 || ::setgid(*options.gid) != 0)) fail();
  if (options.uid && ::setuid(*options.uid) != 0) fail();
  ::execve(options.program.c_str(), argv, envp);
  fail_child(report);
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string ExitStatus::describe() const {
  if (timed_out) return "still running at the deadline (killed)";
  if (exited) return "exited with status " + std::to_string(code);
  return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
}

PtyChild::PtyChild(const PtyOptions& options)
    : screen_(options.rows, options.columns), answer_queries_(options.answer_queries) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The kernel's default modes for a new terminal are what a shell hands a program: cooked.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::tcgetattr(slave_, &initial_modes_);

  std::vector<std::string> args{options.program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = options.env;
  const std::vector<char*> argv = c_strings(args);
  const std::vector<char*> envp = c_strings(env);

  // A constructor that throws runs no destructor: the terminal is closed here.
  const auto give_up = [this](const std::string& why) {
    close_master();
    throw std::runtime_error(why);
  };
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) give_up(std::string("pipe2: ") + std::strerror(errno));
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(report[0]);
    ::close(report[1]);
    give_up(std::string("fork: ") + std::strerror(errno));
  }
  if (pid_ == 0) become_program(slave_, master_, report[1], options, argv.data(), envp.data());

  ::close(report[1]);
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    give_up("cannot start " + options.program + ": " + std::strerror(error));
  }
}

PtyChild::~PtyChild() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

std::size_t PtyChild::read_once(int timeout_ms, std::size_t most) {
  if (master_ < 0) {
    ::poll(nullptr, 0, timeout_ms);
    return 0;
  }
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0 || (p.revents & POLLIN) == 0) return 0;
  char chunk[kReadChunk];
  const ssize_t n = ::read(master_, chunk, std::min(most, sizeof chunk));
  if (n <= 0) return 0;
  const auto count = static_cast<std::size_t>(n);
  bytes_read_ += count;
  screen_.feed(std::string_view(chunk, count));
  const std::string answers = screen_.take_output();
  if (answer_queries_ && !answers.empty()) {
    // Answers are short; the program reads them, so the input never fills up here.
    std::size_t at = 0;
    while (at < answers.size()) {
      const ssize_t w = ::write(master_, answers.data() + at, answers.size() - at);
      if (w > 0) {
        at += static_cast<std::size_t>(w);
      } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
        break;
      }
    }
  }
  return count;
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

std::size_t PtyChild::read_some(std::size_t most) { return read_once(0, most); }

void PtyChild::pump_for(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  while (Clock::now() < deadline) read_once(remaining_ms(deadline));
}

bool PtyChild::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  if (done()) return true;
  while (Clock::now() < deadline) {
    const std::size_t got = read_once(std::min(remaining_ms(deadline), 20));
    if (done()) return true;
    // A program that has ended and said all it had to say changes nothing any more.
    if (got == 0 && !running()) return false;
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
}

bool PtyChild::running() {
  if (reaped_) return false;
  int status = 0;
  const pid_t got = ::waitpid(pid_, &status, WNOHANG);
  if (got == pid_) reap(status);
  return !reaped_;
}

ExitStatus PtyChild::wait_exit(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (running()) {
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reap(status);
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

termios PtyChild::modes() const {
  termios t{};
  if (slave_ >= 0) ::tcgetattr(slave_, &t);
  return t;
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

#include "tty.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace wendril::terminal::tty {
namespace {

// How each signal is handled while the terminal is held.
enum class Handling : std::uint8_t {
  kNone,      // not caught: the default action does not end the process, or it cannot be caught
  kEnd,       // a request to end: give the terminal back, then the default action (which ends)
  kHangup,    // the terminal has gone: give it back (as far as it can be) and exit with status 1
  kFatal,     // a fault: the same, and installed also where the program handles it (its handler
              // then runs after the terminal is given back)
  kStop,      // SIGTSTP: give the terminal back, stop, take it again when continued
  kContinue,  // SIGCONT: take the modes again, ask for a full repaint
  kResize,    // SIGWINCH: note it; the session asks the size outside the handler
};

struct Caught {
  int signal;
  Handling handling;
};

// Every signal whose default action ends the process, and those that stop, continue and resize
// it. An ending signal that was ignored or handled at start stays as it was: under nohup, or as a
// background job of a non-interactive shell, the user asked for the program to live through it,
// and a program that handles one (SIGPIPE, SIGALRM, SIGUSR1 ...) has its own plans for it. The
// real-time signals, whose default also ends the process, are added by handling_of.
constexpr Caught kCaught[] = {
    {SIGINT, Handling::kEnd},      {SIGTERM, Handling::kEnd},   {SIGHUP, Handling::kHangup},
    {SIGQUIT, Handling::kEnd},     {SIGPIPE, Handling::kEnd},   {SIGALRM, Handling::kEnd},
    {SIGUSR1, Handling::kEnd},     {SIGUSR2, Handling::kEnd},   {SIGXCPU, Handling::kEnd},
    {SIGXFSZ, Handling::kEnd},     {SIGVTALRM, Handling::kEnd}, {SIGPROF, Handling::kEnd},
    {SIGIO, Handling::kEnd},       {SIGPWR, Handling::kEnd},    {SIGSTKFLT, Handling::kEnd},
    {SIGSEGV, Handling::kFatal},   {SIGBUS, Handling::kFatal},  {SIGFPE, Handling::kFatal},
    {SIGILL, Handling::kFatal},    {SIGABRT, Handling::kFatal}, {SIGTRAP, Handling::kFatal},
    {SIGSYS, Handling::kFatal},    {SIGTSTP, Handling::kStop},  {SIGCONT, Handling::kContinue},
    {SIGWINCH, Handling::kResize},
};

// Signal numbers run from 1 to NSIG - 1.
constexpr int kSignalSlots = NSIG;

Handling handling_of(int signal) {
  for (const Caught& c : kCaught) {
    if (c.signal == signal) return c.handling;
  }
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return Handling::kEnd;
  return Handling::kNone;
}

// The asynchronous signals among them, whose handlers never run inside one another: held off
// while a handler runs or the hold changes. Worked out on first use, which is never in a handler:
// take's BlockCaught uses it before any handler is installed, so a handler only ever reads it.
const sigset_t& asynchronous_signals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int signal = 1; signal < kSignalSlots; ++signal) {
      const Handling h = handling_of(signal);
      if (h != Handling::kNone && h != Handling::kFatal) sigaddset(&s, signal);
    }
    return s;
  }();
  return set;
}

// The strings are short (under 100 bytes); fixed storage keeps the handlers free of allocation.
constexpr std::size_t kStringCapacity = 256;

struct ModeString {
  char bytes[kStringCapacity];
  std::size_t size;
  [[nodiscard]] std::string_view view() const { return {bytes, size}; }
  void set(std::string_view s) {
    std::memcpy(bytes, s.data(), s.size());
    size = s.size();
  }
};

enum State : int {
  kFree = 0,       // not held
  kHeld = 1,       // the session's modes are on the terminal
  kSuspended = 2,  // held, but given back for a stop
};

// Everything the handlers read. Written only with the handlers held off (block_caught).
struct Hold {
  termios saved;
  termios raw;
  ModeString enter;
  ModeString leave;
  struct sigaction previous[kSignalSlots];
  bool installed[kSignalSlots];
  std::terminate_handler previous_terminate;
  int wake_read = -1;
  int wake_write = -1;
  bool own_signal_stack = false;  // the alternate signal stack below is in use
};

Hold hold{};
volatile sig_atomic_t state = kFree;
std::atomic<unsigned> events{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "signal handlers post events");

// The stack the fatal-signal handlers run on: a fault may come from an exhausted stack, where a
// handler on the same stack could not even start. Giving the terminal back takes a few hundred
// bytes; the rest is room for a handler of the program's that runs after.
constexpr std::size_t kSignalStackSize = 64 * 1024;
alignas(16) char signal_stack[kSignalStackSize];

void post(unsigned event) {
  events.fetch_or(event);
  const int fd = hold.wake_write;
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already wakes the reader; nothing to do when the write fails.
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
}

// The paste brackets, CSI 200 ~ before a paste and CSI 201 ~ after it, followed byte by byte so
// that a marker cut between two reads is still seen. Only the handlers and the thread that reads
// the terminal touch it.
constexpr char kPasteMarker[] = "\x1b[20?~";  // '?' stands for 0 (start) or 1 (end)
constexpr int kPasteMarkerLength = 6;
constexpr int kPasteKindAt = 4;
volatile sig_atomic_t paste_watched = 0;
volatile sig_atomic_t paste_is_open = 0;
volatile sig_atomic_t paste_matched = 0;  // bytes of a marker seen so far
volatile sig_atomic_t paste_kind = 0;     // '0' or '1' once the marker's fifth byte has come

void follow_paste(char c) {
  int at = paste_matched;
  if (at == kPasteKindAt && (c == '0' || c == '1')) {
    paste_kind = static_cast<unsigned char>(c);
    paste_matched = at + 1;
    return;
  }
  if (at != kPasteKindAt && at < kPasteMarkerLength && c == kPasteMarker[at]) {
    if (at + 1 == kPasteMarkerLength) {
      paste_is_open = paste_kind == '0';
      paste_matched = 0;
      return;
    }
    paste_matched = at + 1;
    return;
  }
  paste_matched = c == kPasteMarker[0] ? 1 : 0;
}

// What the user typed that the program has not read must not reach whoever reads the terminal
// next (the shell would run a paste's lines as commands). A paste larger than the terminal's input
// queue is still being written when the program ends, so what follows closely is thrown away too:
// until no byte has come for a short while, within a bound of time (a terminal that keeps sending
// is left to its next reader). The bound is measured on the clock: a paste arrives in pieces
// with no wait between them, so counting rounds would end the discard long before it. Where the
// terminal brackets pastes, a paste that has begun is thrown away to its end marker: a slow one
// (a terminal that writes it at 50 KB/s, a remote link) pauses longer than the quiet time between
// pieces, and its end marker says when it is over; a much longer bound and a much longer pause
// still end the wait for a terminal that never sends the marker. The bytes are read rather than
// flushed, so that the markers among them are seen. Async-signal-safe.
constexpr int kQuietMs = 15;
constexpr long kMostDiscardMs = 250;
constexpr int kPasteQuietMs = 1000;
constexpr long kMostPasteDiscardMs = 10'000;
long milliseconds_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}
void discard_unread_input() {
  const long start = milliseconds_now();
  for (;;) {
    const bool in_paste = paste_watched != 0 && paste_is_open != 0;
    const long left =
        (in_paste ? kMostPasteDiscardMs : kMostDiscardMs) - (milliseconds_now() - start);
    if (left <= 0) break;
    pollfd p{kInput, POLLIN, 0};
    const int quiet = in_paste ? kPasteQuietMs : kQuietMs;
    const int ready = ::poll(&p, 1, static_cast<int>(left < quiet ? left : quiet));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) break;
    // Until no byte has come for the quiet time: the reads do not wait (VMIN 1 after poll).
    char sink[1024];
    const ssize_t n = ::read(kInput, sink, sizeof sink);
    if (n <= 0) break;
    if (paste_watched != 0) {
      for (ssize_t i = 0; i < n; ++i) follow_paste(sink[i]);
    }
  }
  ::tcflush(kInput, TCIFLUSH);
}

// The batch being written (write_batch) and by which thread, against the terminal being given
// back. Dekker-style, both sequentially consistent: a writer marks itself and then looks for
// `leaving`; the restore sets `leaving` and then looks for a writer, so one of them sees the other.
std::atomic<long> batch_writer{0};  // the writing thread's id, 0 when none
std::atomic<bool> leaving{false};
static_assert(std::atomic<long>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// How long a restore waits for another thread's batch: a terminal that has stopped reading must
// not keep the process from giving it back and ending.
constexpr long kMostBatchWaitMs = 200;

long this_thread_id() { return ::syscall(SYS_gettid); }

// Async-signal-safe.
void hold_off_batches() {
  leaving.store(true);
  const long self = this_thread_id();
  const long start = milliseconds_now();
  for (;;) {
    const long writer = batch_writer.load();
    // A batch of this very thread was interrupted by the signal: it cannot finish first.
    if (writer == 0 || writer == self || milliseconds_now() - start >= kMostBatchWaitMs) return;
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// The leave string, the unread input thrown away, and the saved modes: the terminal as it was
// found. Every way out ends here.
void restore_terminal() {
  const int saved_errno = errno;
  hold_off_batches();
  if (state == kHeld) {
    write_all(kOutput, hold.leave.view());
    discard_unread_input();
  }
  ::tcsetattr(kInput, TCSANOW, &hold.saved);
  ::tcflush(kInput, TCIFLUSH);
  errno = saved_errno;
}

void enter_terminal() {
  ::tcsetattr(kInput, TCSANOW, &hold.raw);
  write_all(kOutput, hold.enter.view());
  leaving.store(false);
}

void set_default_and_raise(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)::raise(signal);
}

void on_end(int signal) {
  restore_terminal();
  state = kFree;
  set_default_and_raise(signal);
}

// A fault: the terminal given back, then whatever was there before (a handler of the program's,
// a sanitizer's report) or the default action, which ends the process.
void on_fatal(int signal, siginfo_t* info, void* context) {
  restore_terminal();
  state = kFree;
  const struct sigaction& previous = hold.previous[signal];
  const bool handled = previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN;
  if (!handled) {
    set_default_and_raise(signal);
    return;
  }
  ::sigaction(signal, &previous, nullptr);
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal, info, context);
  } else {
    previous.sa_handler(signal);
  }
}

// A program whose terminal has gone away ends as one that finds no more input does: status 1.
constexpr int kHangupStatus = 1;

void on_hangup(int) {
  restore_terminal();
  state = kFree;
  ::_exit(kHangupStatus);
}

struct sigaction action_for(Handling handling);

void on_stop(int signal) {
  const int saved_errno = errno;
  if (state == kHeld) {
    restore_terminal();
    state = kSuspended;
  }
  // The default action stops the process here; SIGCONT is held off until this handler returns.
  // In an orphaned process group the stop is not taken and raise returns at once. A SIGCONT sent
  // while the terminal was being given back (its restore waits for the input to go quiet) is
  // pending now, and raising the stop would throw it away (a stop signal cancels a pending
  // continue): the continue came last, so it wins and the process does not stop.
  sigset_t pending;
  sigemptyset(&pending);
  const bool continued = ::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
  if (!continued) set_default_and_raise(signal);
  const struct sigaction action = action_for(Handling::kStop);
  ::sigaction(signal, &action, nullptr);
  if (state == kSuspended) {
    enter_terminal();
    state = kHeld;
    post(kContinued);
  }
  errno = saved_errno;
}

// When the last SIGCONT was caught (milliseconds_now), for give_back_after_hangup.
volatile long last_continue_ms = -1;

void on_continue(int) {
  const int saved_errno = errno;
  last_continue_ms = milliseconds_now();
  // Whoever had the terminal while the process was stopped may have changed its modes.
  if (state == kHeld) ::tcsetattr(kInput, TCSANOW, &hold.raw);
  post(kContinued);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  post(kResized);
  errno = saved_errno;
}

void on_terminate() {
  const std::terminate_handler previous = hold.previous_terminate;
  give_back();
  // The previous handler reports the exception on the restored terminal and aborts.
  if (previous != nullptr) previous();
  std::abort();
}

using Handler = void (*)(int);
Handler handler_for(Handling handling) {
  switch (handling) {
    case Handling::kHangup:
      return on_hangup;
    case Handling::kStop:
      return on_stop;
    case Handling::kContinue:
      return on_continue;
    case Handling::kResize:
      return on_resize;
    case Handling::kNone:
    case Handling::kEnd:
    case Handling::kFatal:
      break;
  }
  return on_end;
}

// How a caught signal is installed, the first time and again after each stop: faults with the
// signal's details for the program's own handler, the others restarting what they interrupt, all
// on the alternate stack where there is one.
struct sigaction action_for(Handling handling) {
  struct sigaction action {};
  if (handling == Handling::kFatal) {
    action.sa_sigaction = on_fatal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  } else {
    action.sa_handler = handler_for(handling);
    action.sa_flags = SA_RESTART | SA_ONSTACK;
  }
  action.sa_mask = asynchronous_signals();
  return action;
}

// Holds off the handlers of the asynchronous signals while the hold changes.
class BlockCaught {
 public:
  BlockCaught() { ::sigprocmask(SIG_BLOCK, &asynchronous_signals(), &old_); }
  ~BlockCaught() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockCaught(const BlockCaught&) = delete;
  BlockCaught& operator=(const BlockCaught&) = delete;

 private:
  sigset_t old_{};
};

// The fatal handlers' own stack, unless the thread has one already (a sanitizer's, the program's).
void install_signal_stack() {
  stack_t current{};
  hold.own_signal_stack = false;
  if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t ours{};
  ours.ss_sp = signal_stack;
  ours.ss_size = sizeof signal_stack;
  hold.own_signal_stack = ::sigaltstack(&ours, nullptr) == 0;
}

void remove_signal_stack() {
  if (!hold.own_signal_stack) return;
  // Only where it is this thread's: the terminal may have been taken on another thread.
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || current.ss_sp != signal_stack) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
  hold.own_signal_stack = false;
}

void install_handlers() {
  install_signal_stack();
  for (int signal = 1; signal < kSignalSlots; ++signal) {
    const Handling handling = handling_of(signal);
    hold.installed[signal] = false;
    if (handling == Handling::kNone) continue;
    struct sigaction& previous = hold.previous[signal];
    if (::sigaction(signal, nullptr, &previous) != 0) continue;
    // An ending signal ignored or handled at start stays so (SIGHUP under nohup: a hangup then
    // shows as the end of input); a fault or a stop ignored at start too. A fault the program
    // handles is caught all the same: its handler runs once the terminal is given back.
    const bool ending = handling == Handling::kEnd || handling == Handling::kHangup;
    if (ending && previous.sa_handler != SIG_DFL) continue;
    if (!ending && handling != Handling::kContinue && handling != Handling::kResize &&
        previous.sa_handler == SIG_IGN) {
      continue;
    }
    const struct sigaction action = action_for(handling);
    hold.installed[signal] = ::sigaction(signal, &action, nullptr) == 0;
  }
  hold.previous_terminate = std::set_terminate(on_terminate);
}

void remove_handlers() {
  for (int signal = 1; signal < kSignalSlots; ++signal) {
    if (hold.installed[signal]) ::sigaction(signal, &hold.previous[signal], nullptr);
    hold.installed[signal] = false;
  }
  std::set_terminate(hold.previous_terminate);
  remove_signal_stack();
}

void close_wake() {
  if (hold.wake_read >= 0) ::close(hold.wake_read);
  if (hold.wake_write >= 0) ::close(hold.wake_write);
  hold.wake_read = hold.wake_write = -1;
}

bool fits(std::string_view s) { return s.size() <= kStringCapacity; }

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n > 0) {
      at += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The terminal is not reading: wait until it takes bytes again.
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

BatchWrite write_batch(std::string_view bytes) {
  batch_writer.store(this_thread_id());
  BatchWrite result = BatchWrite::kHeldOff;
  if (!leaving.load())
    result = write_all(kOutput, bytes) ? BatchWrite::kWritten : BatchWrite::kGone;
  batch_writer.store(0);
  return result;
}

termios raw_modes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool take(const termios& saved, const termios& raw, std::string_view enter,
          std::string_view leave) {
  if (state != kFree || !fits(enter) || !fits(leave)) return false;
  // Whoever else ends the process, std::exit gives the terminal back.
  static const bool at_exit_registered = std::atexit(give_back) == 0;
  (void)at_exit_registered;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  {
    const BlockCaught blocked;
    hold.saved = saved;
    hold.raw = raw;
    hold.enter.set(enter);
    hold.leave.set(leave);
    hold.wake_read = pipe_fds[0];
    hold.wake_write = pipe_fds[1];
    events.store(0);
    if (::tcsetattr(kInput, TCSANOW, &raw) != 0) {
      close_wake();
      return false;
    }
    install_handlers();
    state = kHeld;
  }
  write_all(kOutput, enter);
  leaving.store(false);
  return true;
}

void set_strings(std::string_view enter, std::string_view leave) {
  if (!fits(enter) || !fits(leave)) return;
  const BlockCaught blocked;
  hold.enter.set(enter);
  hold.leave.set(leave);
}

void give_back() {
  const BlockCaught blocked;
  if (state == kFree) return;
  restore_terminal();
  state = kFree;
  remove_handlers();
  close_wake();
}

bool held() { return state != kFree; }

// A terminal that hangs up wakes its reader before (or while) the hangup's signals are sent:
// SIGHUP and SIGCONT, by the kernel to the session leader and by tmux to a pane's process group.
// They can come after the read that found the terminal gone, once the process is on its way out.
// SIGHUP, whose handling is the default again once the terminal is given back, would turn the
// exit into a death by SIGHUP; held off, it cannot. A late SIGCONT does worse: it cancels a
// pending stop, and whatever stops the process at exit with ptrace waits for that stop for ever
// (LeakSanitizer's exit-time check attaches to every thread, which queues a SIGSTOP, and then
// spins until its tracer has seen each thread stop: a SIGCONT landing between the two leaves it at
// 100 % of a core, a process nobody can hear). So the exit waits here for the late SIGCONT, held
// off too so that it stays pending to be taken, unless one was caught just before, within a bound
// for a hangup that sends none (a terminal that is not the controlling one).
constexpr long kRecentContinueMs = 1000;
constexpr long kLateSignalsWaitNs = 250'000'000;

void give_back_after_hangup() {
  sigset_t late;
  sigemptyset(&late);
  sigaddset(&late, SIGHUP);
  sigaddset(&late, SIGCONT);
  ::pthread_sigmask(SIG_BLOCK, &late, nullptr);
  const long caught = last_continue_ms;
  give_back();
  if (caught >= 0 && milliseconds_now() - caught < kRecentContinueMs) return;
  sigset_t continued;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  const timespec bound{0, kLateSignalsWaitNs};
  while (::sigtimedwait(&continued, nullptr, &bound) < 0 && errno == EINTR) {
  }
}

void set_raw(const termios& raw) {
  const BlockCaught blocked;
  hold.raw = raw;
  if (state == kHeld) ::tcsetattr(kInput, TCSANOW, &hold.raw);
}

void watch_paste(bool on) {
  paste_watched = on ? 1 : 0;
  paste_is_open = 0;
  paste_matched = 0;
}

void note_input(std::string_view bytes) {
  if (paste_watched == 0) return;
  for (const char c : bytes) follow_paste(c);
}

unsigned take_events() { return events.exchange(0); }

int wake_fd() { return state == kFree ? -1 : hold.wake_read; }

void drain_wake() {
  if (hold.wake_read < 0) return;
  char sink[64];
  while (::read(hold.wake_read, sink, sizeof sink) > 0) {
  }
}

}  // namespace wendril::terminal::tty

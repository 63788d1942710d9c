// A program run in its own pseudo-terminal, with the caller as its terminal: what the program
// writes is read through the master side and fed to libvterm, what the caller writes arrives as
// typed input. Every wait has a deadline, and the destructor kills and reaps whatever still runs,
// so a test that fails halfway leaves nothing behind.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_screen.h"

namespace wendril::test {

struct PtyOptions {
  std::string program;            // a path; no search of PATH
  std::vector<std::string> args;  // after argv[0], which is `program`
  std::vector<std::string> env;   // the whole environment, "NAME=value" each
  std::string cwd;                // empty: the caller's
  int rows = 25;
  int columns = 80;
  // Pass what libvterm answers (device attributes, mode reports) back as a terminal would.
  // Off, the program's queries go unanswered, as on a terminal that knows none of them.
  bool answer_queries = false;
  // Run as this user and group (the caller must be root to change them).
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
};

// How a program ended, or that it had not ended by the deadline (and was killed).
struct ExitStatus {
  bool exited = false;
  int code = 0;    // when exited
  int signal = 0;  // when killed by a signal
  bool timed_out = false;
  [[nodiscard]] std::string describe() const;
};

class PtyChild {
 public:
  static constexpr std::size_t kReadChunk = 16384;

  // Starts the program. Throws std::runtime_error when the terminal cannot be made or the program
  // cannot be executed.
  explicit PtyChild(const PtyOptions& options);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Types `bytes`. While the program's input is full, its output is read meanwhile (unless
  // `read_output` is false), since a program that cannot write cannot read either. False when
  // the bytes could not all be written within `timeout`.
  bool write(std::string_view bytes, bool read_output = true,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Reads at most `most` bytes of what the program has written, without waiting; how many.
  std::size_t read_some(std::size_t most);
  // Reads what the program writes for `duration`.
  void pump_for(std::chrono::milliseconds duration);
  // Reads until `done` holds (checked after each chunk and once at the start), `timeout` passes
  // or the program has ended and all it wrote is read; whether `done` held.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Reads until the output has settled: no byte for `quiet`, the program asleep in the kernel and
  // every byte typed read by it. False when `timeout` passed first.
  bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

  // Gives the terminal a new size; the kernel tells the program with SIGWINCH. The screen follows.
  void resize(int rows, int columns);
  // Closes the terminal's side, as a closed terminal window does: the program's terminal hangs up.
  void close_master();
  // Sends a signal to the program (only to it: not to its process group).
  void signal(int number) const;

  // Waits for the program to end, reading its output meanwhile; kills it when `timeout` passes.
  ExitStatus wait_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] bool running();

  [[nodiscard]] VtermScreen& screen() { return screen_; }
  [[nodiscard]] const VtermScreen& screen() const { return screen_; }
  // Every byte the program has written so far.
  [[nodiscard]] std::uint64_t bytes_read() const { return bytes_read_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // The terminal's current modes, and those it had when the program started.
  [[nodiscard]] termios modes() const;
  [[nodiscard]] const termios& initial_modes() const { return initial_modes_; }
  // Bytes typed that the program has not read yet.
  [[nodiscard]] int unread_input() const;
  // Whether the program is blocked in the kernel (sleeping), as /proc says.
  [[nodiscard]] bool asleep() const;
  // Whether it is blocked in write(2) at the moment.
  [[nodiscard]] bool blocked_in_write() const;
  // CPU time it has used (user + system), and its peak resident memory (KiB); nullopt once it has
  // been reaped or when /proc does not say.
  [[nodiscard]] std::optional<std::chrono::nanoseconds> cpu_time() const;
  [[nodiscard]] std::optional<long> peak_rss_kib() const;

 private:
  // One poll of the master for up to `timeout_ms`; the number of bytes read (0 on a timeout or
  // when the program's side has closed).
  std::size_t read_once(int timeout_ms, std::size_t most = kReadChunk);
  void reap(int status);

  VtermScreen screen_;
  bool answer_queries_ = false;
  int master_ = -1;
  int slave_ = -1;  // held open to read the modes and the input queue, as a terminal can
  pid_t pid_ = -1;
  bool reaped_ = false;
  ExitStatus status_;
  termios initial_modes_{};
  std::uint64_t bytes_read_ = 0;
};

// Whether two sets of terminal modes are the same, flag for flag and control character for
// control character.
[[nodiscard]] bool same_modes(const termios& a, const termios& b);

}  // namespace wendril::test

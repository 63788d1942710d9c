// A program run in its own pseudo-terminal, with the caller as its terminal: what the program
// writes is read through the master side and fed to libvterm, what the caller writes arrives as
// typed input. The caller can also answer the program's start-up queries as a given terminal
// would, act as the job-control shell that runs it, and collect what it says on descriptors 2 and
// 3 apart from the terminal. Every wait has a deadline, and the destructor kills and reaps
// whatever still runs, so a test that fails halfway leaves nothing behind.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_screen.h"

namespace wendril::test {

// Answers to the queries the terminal host sends at start (terminal/session.cpp), in the order
// it asks them: the kitty keyboard flags, DECRQM for mode 2026, the cursor position after its
// test of REP, and DA1. They go out together once the DA1 query has come, and `delay` later.
struct Answers {
  bool kitty = false;             // CSI ? 0 u
  int synchronized_update = -1;   // the DECRPM value for mode 2026; -1 sends no DECRPM
  int position_column = 0;        // CSI 1 ; column R; 0 sends no position report
  bool device_attributes = true;  // CSI ? 62 ; 22 c
  std::chrono::milliseconds delay{0};
  int bracketed_paste = -1;     // the DECRPM value for mode 2004; -1 sends none
  int meta_sends_escape = -1;   // for mode 1036 (Alt as ESC first)
  int application_keypad = -1;  // for mode 66 (DECNKM, the keypad in application mode)
  int cursor_style = -1;        // DECRQSS's answer for DECSCUSR (DCS 1 $ r Ps SP q ST); -1 none
  // Cut the answers after the first `cut_after` in them (empty: not cut), the rest sent
  // `rest_delay` after the first part, as a terminal over a slow link may send them.
  std::string cut_after{};
  std::chrono::milliseconds rest_delay{0};
};

struct PtyOptions {
  std::string program;            // a path; no search of PATH
  std::vector<std::string> args;  // after argv[0], which is `program`
  std::vector<std::string> env;   // the whole environment, "NAME=value" each
  std::string cwd;                // empty: the caller's
  int rows = 25;
  int columns = 80;
  // Pass what libvterm answers (device attributes, mode reports, the cursor position) back as a
  // terminal would. Off, the program's queries go unanswered, as on a terminal that knows none.
  bool answer_queries = false;
  // Fed to the terminal before the program starts: modes a shell or an earlier program left set.
  std::string terminal_setup;
  // Answer the start-up queries with exactly these, and nothing else: libvterm's answers are
  // then dropped whatever `answer_queries` says.
  std::optional<Answers> answers;
  // Run as this user and group (the caller must be root to change them).
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  // Start it as an interactive shell does: a job in a process group of its own, in the
  // terminal's foreground, under a small shell that waits for it. Only then can it stop
  // (SIGTSTP), and the shell passes on each stop and continue (next_job_status).
  bool job_control = false;
  // With job control, the shell takes the terminal's foreground while the job is stopped, as an
  // interactive shell does; resume_job then brings it back (fg).
  bool shell_takes_terminal = false;
  // The program's stack limit (ulimit -s), in bytes.
  std::optional<rlim_t> stack_limit;
  bool ignore_hangup = false;   // SIGHUP ignored, as under nohup
  bool stdin_not_tty = false;   // /dev/null instead of the terminal
  bool stdout_not_tty = false;  // likewise
  // Collect descriptor 2 (errors()) instead of leaving it on the terminal.
  bool capture_errors = false;
  // Give the program a descriptor 3 whose lines the caller reads (next_report).
  bool capture_reports = false;
};

// How a program ended, or that it had not ended by the deadline (and was killed).
struct ExitStatus {
  bool exited = false;
  int code = 0;    // when exited
  int signal = 0;  // when killed by a signal
  bool timed_out = false;

  static ExitStatus exited_with(int code) { return {true, code, 0, false}; }
  static ExitStatus killed_by(int signal) { return {false, 0, signal, false}; }
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    return out << status.describe();
  }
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

  // Types `bytes` at `per_second`, a piece at a time, as a slow paste arrives, reading the output
  // meanwhile; it goes on once the program has ended, as a terminal's paste does. False when a
  // piece could not be written (see write).
  bool write_paced(std::string_view bytes, std::size_t per_second);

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
  // The next line the program wrote to descriptor 3 (capture_reports), without its new line;
  // nullopt when none comes within `timeout` or the program has ended without one.
  std::optional<std::string> next_report(std::chrono::milliseconds timeout);

  // Gives the terminal a new size; the kernel tells the program with SIGWINCH. The screen follows.
  void resize(int rows, int columns);
  // Closes the terminal's side, as a closed terminal window does: the program's terminal hangs up.
  void close_master();
  // Sends a signal to the program (only to it: not to its process group).
  void signal(int number) const;

  // Waits for the program to end, reading its output meanwhile; kills it when `timeout` passes.
  ExitStatus wait_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] bool running();
  // With job control: the next wait status that tells the program stopped or continued, as its
  // shell saw it; nullopt when none comes within `timeout` or the program has ended.
  std::optional<int> next_job_status(std::chrono::milliseconds timeout);
  // With shell_takes_terminal: gives the stopped job the terminal back and continues it (fg).
  void resume_job();

  [[nodiscard]] VtermScreen& screen() { return screen_; }
  [[nodiscard]] const VtermScreen& screen() const { return screen_; }
  // Every byte the program has written to its terminal so far, and how many.
  [[nodiscard]] const std::string& output() const { return output_; }
  [[nodiscard]] std::uint64_t bytes_read() const { return output_.size(); }
  // What it has written to descriptor 2 (capture_errors).
  [[nodiscard]] const std::string& errors() const { return errors_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // The terminal's current modes, and those it had when the program started.
  [[nodiscard]] termios modes() const;
  // Sets the terminal's modes, as another program on it (stty) does.
  void set_modes(const termios& modes) const;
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
  // One poll of the terminal and of the program's other descriptors for up to `timeout_ms`,
  // taking at most `most` bytes of output; the number of bytes taken from any of them (0 on a
  // timeout, or when everything has closed).
  std::size_t read_once(int timeout_ms, std::size_t most = kReadChunk);
  // One read of the terminal, into the screen; answers what is to be answered. How many bytes.
  std::size_t read_output(std::size_t most);
  // Writes what the terminal answers; answers are short and the program reads them, so the
  // input never fills up here.
  void send_answers(std::string_view answers);
  // Sends the scripted answers once they are due.
  void answer_start_queries();
  // Takes in the wait statuses that have come, without waiting for any; how many bytes the
  // job-control shell sent.
  std::size_t take_statuses();
  // Waits, without a deadline, for the end of a program that has been killed.
  void wait_for_end();
  void reap(int status);
  void close_descriptors();

  VtermScreen screen_;
  bool answer_queries_ = false;
  std::optional<Answers> answers_;
  std::optional<std::chrono::steady_clock::time_point> answers_due_;
  bool answered_ = false;
  std::string answers_rest_;  // the answers' rest, once they have been cut
  std::chrono::steady_clock::time_point rest_due_{};
  bool job_control_ = false;
  int master_ = -1;
  int slave_ = -1;       // held open to read the modes and the input queue, as a terminal can
  int errors_fd_ = -1;   // the program's descriptor 2, when collected
  int reports_fd_ = -1;  // its descriptor 3, when collected
  int shell_fd_ = -1;    // the wait statuses the job-control shell passes on
  int resume_fd_ = -1;   // where the test tells that shell to bring a stopped job back
  pid_t pid_ = -1;
  pid_t shell_ = -1;  // the job-control shell, when there is one
  bool reaped_ = false;
  ExitStatus status_;
  termios initial_modes_{};
  std::string output_;
  std::string errors_;
  std::string reports_;
  std::string shell_bytes_;
  std::deque<int> job_statuses_;
};

// Whether two sets of terminal modes are the same, flag for flag and control character for
// control character.
[[nodiscard]] bool same_modes(const termios& a, const termios& b);

}  // namespace wendril::test

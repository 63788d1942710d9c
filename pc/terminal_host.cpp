// The terminal host: the machine's display shown in the terminal the program runs in, and the keys
// typed there handed to the BIOS buffer.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "frame_thread.h"
#include "terminal_mouse.h"
#include "wendril/pc.h"
#include "wendril/terminal/session.h"

namespace wendril::pc {
namespace {

using Clock = std::chrono::steady_clock;

// One frame at 60 Hz. A store reaches the terminal within it whatever the program does next; with
// keys already waiting, the picture may wait this long, so that a burst of type-ahead costs one
// picture and not one per key.
constexpr auto kFrame = std::chrono::milliseconds(16);
// How long after the first change the presenting thread waits for more before it presents: far
// longer than a refresh takes, so that the program's own thread presents a refresh that ends in a
// key wait, and short enough that a store reaches the terminal well within a frame.
constexpr auto kSettle = std::chrono::milliseconds(8);

constexpr int kHangupStatus = 1;
constexpr int kBreakStatus = 130;  // as a shell reports a program ended by Ctrl-C

class TerminalHost;
TerminalHost* active_host = nullptr;

class TerminalHost final : public Host {
 public:
  explicit TerminalHost(std::unique_ptr<terminal::Session> session)
      : session_(std::move(session)),
        frames_(kFrame, kSettle, [this] { return present_from_frame_thread(); }) {
    active_host = this;
  }
  ~TerminalHost() override {
    frames_.stop();
    if (active_host == this) active_host = nullptr;
  }
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void frame_due() override { frames_.request(); }

  void service_keyboard(KeyBuffer& buffer, bool block) override {
    const std::lock_guard lock(session_mutex_);
    // Reading the terminal also repaints it after a resize or a stop, so a picture that has not
    // changed since it was shown need not be looked at again then.
    const bool read = fill(buffer, false);
    if (block && buffer.empty()) {
      // The program is about to wait: the terminal must show what it will wait on.
      show_now(read);
      while (buffer.empty()) fill(buffer, true);
      return;
    }
    if (buffer.empty() && !session_->input_pending()) {
      show_now(read);
      return;
    }
    const Clock::time_point now = Clock::now();
    if (!deferred_since_) {
      deferred_since_ = now;
    } else if (now - *deferred_since_ >= kFrame) {
      show_now(read);
    }
  }

  void discard_typeahead() override {
    const std::lock_guard lock(session_mutex_);
    session_->discard_input();
  }

  void ring_bell() override {
    const std::lock_guard lock(session_mutex_);
    session_->ring_bell();
  }

  // The mouse: reported by the terminal only once a program has reset the driver. A program that
  // polls only the mouse is shown the display as one that peeks at the keyboard is.
  void service_mouse(KeyBuffer& buffer) override {
    const std::lock_guard lock(session_mutex_);
    if (mouse_driver_reset()) session_->report_mouse();
    service_keyboard(buffer, false);
  }
  void wait_for_input(KeyBuffer& buffer) override {
    const std::lock_guard lock(session_mutex_);
    mouse_fed_ = false;
    const bool read = fill(buffer, false);
    if (!buffer.empty() || mouse_fed_) return;
    show_now(read);
    while (buffer.empty() && !mouse_fed_) fill(buffer, true);
  }

  void break_program() override { std::exit(kBreakStatus); }

  // The last picture, then the terminal given back: run at exit. A program that gave the
  // terminal back (endwin) and did not use the keyboard since has nothing more to show.
  void finish() {
    frames_.stop();
    const std::lock_guard lock(session_mutex_);
    if (!session_->given_back()) show_now(false);
    session_->close();
  }

  // The program is done with the screen for now (endwin): the picture as it stands, then the
  // terminal as it was found, until the next keyboard service takes it again.
  void give_back() override {
    const std::lock_guard lock(session_mutex_);
    if (session_->given_back()) return;
    show_now(false);
    session_->give_back();
  }

 private:
  // Moves the keys the terminal has sent into the buffer, as many as it has room for. Returns
  // whether the terminal was read: not when the buffer has no room.
  bool fill(KeyBuffer& buffer, bool wait) {
    const std::size_t room = buffer.room();
    if (room == 0) return false;
    std::array<std::uint16_t, KeyBuffer::kCapacity> keys{};
    const terminal::ReadResult read = session_->read_keys(std::span(keys.data(), room), wait);
    for (std::size_t i = 0; i < read.count; ++i) buffer.push(keys[i]);
    for (const terminal::MouseReport& report : session_->take_mouse_reports()) {
      feed_mouse(mouse_.to_driver(report));
      mouse_fed_ = true;
    }
    if (read.hung_up) {
      // Nobody is left to type a key: end rather than wait for ever, once the hangup's late
      // signals can no longer end or stall the exit.
      session_->close_after_hangup();
      std::exit(kHangupStatus);
    }
    return true;
  }

  // Shows the display, on the program's thread. With `read`, the terminal has just been read,
  // which repaints it after a resize or a stop: then an unchanged display is not looked at again.
  void show_now(bool read) {
    deferred_since_.reset();
    present_display(read, snapshot_into);
  }

  // The frame thread's turn: the display as it stands, unless the program's thread has the
  // terminal now (it presents before it waits, and its stores wait for it), or has given the
  // terminal back (a picture then would cover what the program writes after endwin).
  bool present_from_frame_thread() {
    const std::unique_lock lock(session_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    if (session_->given_back()) {
      frames_.presented();
      return true;
    }
    present_display(true, snapshot_concurrently);
    return true;
  }

  // The one way a picture is taken and presented, with `take` as the thread taking it may. With
  // `skip_unchanged`, a display that has not changed since it was presented is not looked at.
  // Only the rows that changed since the last picture are copied and looked at; the first picture
  // is taken whole.
  void present_display(bool skip_unchanged, void (*take)(terminal::Picture&, RowMask)) {
    // Before the frame begins, so that a change made from here on asks for the next one.
    frames_.presented();
    const std::uint64_t generation = begin_frame();
    if (skip_unchanged && shown_generation_ == generation) return;
    // After begin_frame: a row changed since is in this picture or is taken with the next.
    const RowMask rows = take_changed_rows() | (shown_generation_ ? 0 : kAllRows);
    take(picture_, rows);
    session_->present(picture_, rows);
    shown_generation_ = generation;
  }

  std::unique_ptr<terminal::Session> session_;
  // The session has one user at a time: the program's thread in its keyboard calls, or the frame
  // thread. Recursive, because a program ended from inside a keyboard call (a hangup) runs
  // finish() on the same thread.
  std::recursive_mutex session_mutex_;
  detail::TerminalMouse mouse_;
  bool mouse_fed_ = false;     // a mouse report went to the driver since wait_for_input began
  terminal::Picture picture_;  // kept, so that each showing need not clear a new one
  std::optional<Clock::time_point> deferred_since_;
  std::optional<std::uint64_t> shown_generation_;  // the display's generation last presented
  FrameThread frames_;  // last: it calls the members above, and stops before they go
};

void finish_at_exit() {
  if (active_host != nullptr) active_host->finish();
}

}  // namespace

std::unique_ptr<Host> make_terminal_host() {
  const terminal::TerminalEnvironment environment = terminal::TerminalEnvironment::from_process();
  std::string refusal;
  std::unique_ptr<terminal::Session> session =
      terminal::Session::open(environment, terminal::SessionOptions{}, refusal);
  if (!session) {
    (void)std::fprintf(stderr, "wendril: %s\n", refusal.c_str());
    std::exit(1);
  }
  power_on(session->shows_colour() ? terminal::kModeColour : terminal::kModeMonochrome);
  auto host = std::make_unique<TerminalHost>(std::move(session));
  static const bool registered = std::atexit(finish_at_exit) == 0;
  (void)registered;
  return host;
}

}  // namespace wendril::pc

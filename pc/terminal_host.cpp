// The terminal host: the machine's display shown in the terminal the program runs in, and the keys
// typed there handed to the BIOS buffer.
#include <pthread.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "terminal_mouse.h"
#include "wendril/pc.h"
#include "wendril/terminal/session.h"

namespace wendril::pc {
namespace {

using Clock = std::chrono::steady_clock;

// With keys already waiting, the picture may wait this long (about one frame at 60 Hz), so that a
// burst of type-ahead costs one picture and not one per key.
constexpr auto kFrame = std::chrono::milliseconds(16);

constexpr int kHangupStatus = 1;
constexpr int kBreakStatus = 130;  // as a shell reports a program ended by Ctrl-C

class TerminalHost;
TerminalHost* active_host = nullptr;

class TerminalHost final : public Host {
 public:
  explicit TerminalHost(std::unique_ptr<terminal::Session> session) : session_(std::move(session)) {
    active_host = this;
  }
  ~TerminalHost() override {
    if (active_host == this) active_host = nullptr;
  }
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void service_keyboard(KeyBuffer& buffer, bool block) override {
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

  void discard_typeahead() override { session_->discard_input(); }

  // The mouse: reported by the terminal only once a program has reset the driver. A program that
  // polls only the mouse is shown the display as one that peeks at the keyboard is.
  void service_mouse(KeyBuffer& buffer) override {
    if (mouse_driver_reset()) session_->report_mouse();
    service_keyboard(buffer, false);
  }
  void wait_for_input(KeyBuffer& buffer) override {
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
    if (!session_->given_back()) show_now(false);
    session_->close();
  }

  // The program is done with the screen for now (endwin): the picture as it stands, then the
  // terminal as it was found, until the next keyboard service takes it again.
  void give_back() override {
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
      // Nobody is left to type a key: end rather than wait for ever. The kernel wakes the reader
      // of a hung-up terminal before it sends the hangup signal, which can come once the
      // terminal is given back and the signal's own handling restored: held off from here, it
      // cannot turn this ending into a death by SIGHUP.
      sigset_t hangup;
      sigemptyset(&hangup);
      sigaddset(&hangup, SIGHUP);
      ::pthread_sigmask(SIG_BLOCK, &hangup, nullptr);
      session_->close();
      std::exit(kHangupStatus);
    }
    return true;
  }

  // Shows the display. With `read`, the terminal has just been read, which repaints it after a
  // resize or a stop: then an unchanged display is not looked at again.
  void show_now(bool read) {
    deferred_since_.reset();
    const std::uint64_t generation = display_generation();
    if (read && shown_generation_ == generation) return;
    snapshot_into(picture_);
    session_->present(picture_);
    shown_generation_ = generation;
  }

  std::unique_ptr<terminal::Session> session_;
  detail::TerminalMouse mouse_;
  bool mouse_fed_ = false;     // a mouse report went to the driver since wait_for_input began
  terminal::Picture picture_;  // kept, so that each showing need not clear a new one
  std::optional<Clock::time_point> deferred_since_;
  std::optional<std::uint64_t> shown_generation_;  // the display's generation last presented
};

void finish_at_exit() {
  if (active_host != nullptr) active_host->finish();
}

}  // namespace

std::unique_ptr<Host> make_terminal_host() {
  const terminal::TerminalEnvironment environment = terminal::TerminalEnvironment::from_process();
  terminal::SessionOptions options;
  options.colour = terminal::colour_depth(environment);
  options.cursor_shape = terminal::takes_cursor_shape(environment.term);
  options.application_keypad = terminal::takes_application_keypad(environment.term);
  options.codeset = environment.codeset;
  std::string refusal;
  std::unique_ptr<terminal::Session> session =
      terminal::Session::open(environment, options, refusal);
  if (!session) {
    std::fprintf(stderr, "wendril: %s\n", refusal.c_str());
    std::exit(1);
  }
  power_on(terminal::shows_colour(environment) ? terminal::kModeColour : terminal::kModeMonochrome);
  auto host = std::make_unique<TerminalHost>(std::move(session));
  static const bool registered = std::atexit(finish_at_exit) == 0;
  (void)registered;
  return host;
}

}  // namespace wendril::pc

#include "wendril/terminal/session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "mode_strings.h"
#include "queries.h"
#include "tty.h"
#include "wendril/terminal/controls.h"

namespace wendril::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kCtrlC = 0x03;
// DA1's conformance level of a VT420, the terminal that brought column insertion and deletion.
constexpr int kVt420Level = 64;
// Answers that come after the wait at open are still owed until DA1, the last, has come; a
// terminal that never sends it is owed nothing after this long.
constexpr auto kRepliesOwedFor = std::chrono::seconds(3);

constexpr std::size_t kReadChunk = 4096;
// Reads of what remains after a flush; a terminal that keeps sending is left to later reads.
constexpr int kDrainReads = 64;
// Mouse reports kept for the host at most; a flood beyond is dropped, as the mouse moves on anyway.
constexpr std::size_t kMaxMouseReports = 256;

TerminalSize query_size() {
  winsize ws{};
  if (::ioctl(tty::kOutput, TIOCGWINSZ, &ws) != 0 && ::ioctl(tty::kInput, TIOCGWINSZ, &ws) != 0) {
    return {};
  }
  return {ws.ws_row, ws.ws_col};
}

// The lines of the notice on a terminal too small for the picture, centred.
std::string size_notice(TerminalSize size, bool synchronized) {
  const std::string lines[] = {
      "The screen needs a terminal of " + std::to_string(kColumns) + " x " + std::to_string(kRows) +
          ".",
      "This one is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".",
      "Keys typed now are ignored; Ctrl-C ends the program.",
  };
  std::string out;
  if (synchronized) out += controls::kBeginUpdate;
  // The presenter's last batch may have left insert mode or a scrolling region set: the notice is
  // written without them.
  out += kPresenterModesReset;
  out += controls::kResetPen;
  out += controls::kHideCursor;
  out += controls::kCursorHome;
  out += controls::kEraseScreen;
  const int count = static_cast<int>(std::size(lines));
  const int top = std::max(0, (size.rows - count) / 2);
  for (int i = 0; i < count && top + i < std::max(size.rows, 1); ++i) {
    const std::string& text = lines[static_cast<std::size_t>(i)];
    const auto width = static_cast<std::size_t>(std::max(size.columns, 1));
    const std::string shown = text.substr(0, std::min(text.size(), width));
    const auto left = static_cast<int>((width - shown.size()) / 2);
    out += controls::cursor_position(top + i, left) + shown;
  }
  if (synchronized) out += controls::kEndUpdate;
  return out;
}

}  // namespace

bool fits_picture(TerminalSize size) {
  if (size.rows == 0 && size.columns == 0) return true;
  return size.rows >= kRows && size.columns >= kColumns;
}

Session::Session(TerminalFeatures features, const TerminalIdentity& identity,
                 const SessionOptions& options, std::uint8_t erase)
    : presenter_(features, glyph_bytes(identity.codeset)),
      escape_timeout_(options.escape_timeout),
      colour_(identity.colour) {
  decoder_options_.erase = erase;
  decoder_options_.codeset = identity.codeset;
  application_keypad_ = identity.application_keypad;
}

Session::ModeStrings Session::mode_strings() const {
  const ModeState state{&replies_, application_keypad_, cursor_shape_sent_, notice_up_};
  ModeStrings strings{enter_string(state), leave_string(presenter_.features(), state)};
  if (mouse_reporting_) {
    strings.enter += kMouseReportsOn;
    strings.leave.insert(0, kMouseReportsOff);
  }
  return strings;
}

void Session::report_mouse() {
  if (!open_ || mouse_reporting_) return;
  mouse_reporting_ = true;
  update_leave_string();
  if (!given_back_ && !output_gone_ &&
      tty::write_batch(kMouseReportsOn) == tty::BatchWrite::kGone) {
    output_gone_ = true;
  }
}

std::vector<MouseReport> Session::take_mouse_reports() {
  std::vector<MouseReport> reports;
  reports.swap(mouse_reports_);
  return reports;
}

termios Session::raw_modes() const {
  termios raw = tty::raw_modes(first_modes_);
  if (notice_up_) {
    // Ctrl-C alone raises SIGINT, whose handler gives the terminal back before the process ends:
    // the other keys that signal stay plain keys, thrown away with the rest.
    raw.c_lflag |= ISIG;
    raw.c_cc[VINTR] = kCtrlC;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  return raw;
}

// While the notice stands, the program's picture cannot be seen, so nothing typed may reach it:
// typed blind into a form the keys would fill its fields, and in a game they would play on behind
// the notice. They are dropped, not held: keys held until the picture comes back would still act
// on a picture the user typed them at without seeing it, perhaps long before. Whatever is read
// while the notice stands is thrown away, and what waits unread when the picture comes back goes
// too. The user can still end the program: Ctrl-C, as the notice says, raises SIGINT in the kernel
// (ISIG on, for that key alone), so it works whether or not the program reads keys, and the
// SIGINT handler gives the terminal back before the process ends as a Ctrl-C ends it (the shell
// reports status 130, as it does for the PC's break). The kitty flags are popped meanwhile, as
// Ctrl-C would come as a sequence under them.
void Session::set_notice(bool up) {
  if (notice_up_ == up) return;
  notice_up_ = up;
  if (replies_.kitty_keyboard) batch_ += up ? kKittyPop : kKittyPush;
  update_leave_string();
  tty::set_raw(raw_modes());
  // Thrown away by the next read of keys, on the side that reads them.
  if (!up) typed_at_notice_ = true;
}

void Session::update_leave_string() {
  const ModeStrings strings = mode_strings();
  tty::set_strings(strings.enter, strings.leave);
}

void Session::forget_shown() {
  size_ = query_size();
  presenter_.set_terminal_size(size_.rows, size_.columns);
  presenter_.invalidate();
  notice_shown_ = false;
}

std::unique_ptr<Session> Session::open(const TerminalEnvironment& environment,
                                       const SessionOptions& options, std::string& refusal) {
  refusal.clear();
  const TerminalIdentity identity = identify(environment);
  if (::isatty(tty::kInput) == 0) {
    refusal = "standard input is not a terminal";
  } else if (::isatty(tty::kOutput) == 0) {
    refusal = "standard output is not a terminal";
  } else if (!identity.refusal.empty()) {
    refusal = identity.refusal;
  } else if (tty::held()) {
    refusal = "the terminal is held by another session";
  }
  if (!refusal.empty()) return nullptr;

  termios saved{};
  if (::tcgetattr(tty::kInput, &saved) != 0) {
    refusal = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  // A disabled erase character leaves DEL as Backspace, what most terminals send.
  const std::uint8_t erase = saved.c_cc[VERASE] == _POSIX_VDISABLE ? 0x7F : saved.c_cc[VERASE];

  TerminalFeatures features;
  features.colour = identity.depth;
  features.cursor_shape = identity.cursor_shape;
  if (!tty::take(saved, tty::raw_modes(saved), enter_string(ModeState{}),
                 leave_string(features, ModeState{}))) {
    refusal = std::string("cannot switch the terminal to raw input: ") + std::strerror(errno);
    return nullptr;
  }

  const bool utf8 = identity.codeset == Codeset::kUtf8;
  tty::write_all(tty::kOutput, query_string(utf8, identity.cursor_shape));
  std::string typed;
  TerminalReplies replies;
  read_replies(options.query_timeout, typed, replies);
  features.synchronized_update = replies.synchronized_update;
  features.repeat_character = utf8 && repeats_characters(replies, environment.term);
  features.background_erase = identity.background_erase;
  features.insert_delete = identity.edits_in_place;
  features.left_right_margins = replies.left_right_margins;
  features.column_editing = replies.left_right_margins && replies.conformance_level >= kVt420Level;

  std::unique_ptr<Session> session(new Session(features, identity, options, erase));
  session->replies_ = replies;
  session->first_modes_ = saved;
  // The leave string first: from the write on, the terminal has the key modes to be put back.
  session->update_leave_string();
  tty::write_all(tty::kOutput, key_modes(ModeState{&replies, identity.application_keypad}));
  tty::watch_paste(brackets_pastes(replies));
  // A report that comes late must not read as a key.
  session->decoder_options_.position_report_expected = utf8 && !replies.position_reported;
  if (!replies.device_attributes) {
    session->replies_owed_ = true;
    session->owed_until_ = Clock::now() + kRepliesOwedFor;
    const std::size_t cut =
        unfinished_reply(typed, session->decoder_options_.position_report_expected);
    if (cut != std::string::npos) {
      session->reply_rest_ = typed.substr(cut);
      typed.erase(cut);
    }
  }
  session->pending_ = std::move(typed);
  session->last_input_ = Clock::now();
  session->forget_shown();
  session->presenter_.cursor_hidden();  // by the enter string
  session->open_ = true;
  return session;
}

Session::~Session() { close(); }

void Session::close() {
  if (!open_) return;
  open_ = false;
  tty::give_back();
}

void Session::close_after_hangup() {
  if (!open_) return;
  open_ = false;
  tty::give_back_after_hangup();
}

void Session::give_back() {
  if (!open_ || given_back_) return;
  given_back_ = true;
  pending_.clear();
  decoder_state_ = {};
  tty::give_back();
}

// The modes given back are those found at the start, not those found now: a program run while
// the terminal was given back (a shell-out) may have left it raw (stty raw -echo), and keeping
// that would leave the user's shell without echo or line editing after the program.
void Session::take_back_now() {
  if (!open_) return;
  const ModeStrings strings = mode_strings();
  if (!tty::take(first_modes_, raw_modes(), strings.enter, strings.leave)) return;
  given_back_ = false;
  forget_shown();
  presenter_.cursor_hidden();  // by the enter string
}

void Session::take_events(bool repaint) {
  const unsigned events = tty::take_events();
  if (events == 0) return;
  // The size is asked again after a stop too: the terminal may have been resized meanwhile, and
  // the resize told only to the shell that had it then. After either, what the terminal shows is
  // unknown.
  forget_shown();
  if (repaint && have_picture_) {
    if (presenter_has_picture_) last_picture_ = presenter_.last_presented();
    show(last_picture_);
  }
}

void Session::present(const Picture& picture, std::uint32_t rows) {
  rows_to_look_at_ |= rows;
  if (!open_) return;
  take_back();
  take_events(false);
  show(picture);
}

void Session::show(const Picture& picture) {
  have_picture_ = true;
  batch_.clear();
  if (!fits_picture(size_)) {
    if (&picture != &last_picture_) last_picture_ = picture;
    presenter_has_picture_ = false;
    if (!notice_shown_) {
      set_notice(true);
      batch_ += size_notice(size_, presenter_.features().synchronized_update);
      notice_shown_ = true;
      presenter_.invalidate();
    }
  } else {
    notice_shown_ = false;
    set_notice(false);
    presenter_has_picture_ = false;  // until it has presented it whole
    presenter_.present(picture, rows_to_look_at_, batch_);
    rows_to_look_at_ = 0;
    presenter_has_picture_ = true;
    // The presenter sets the cursor's shape whenever it shows the cursor; from then on leaving
    // puts back the shape the terminal reported, or its default where it reported none (and not
    // before: the user's own shape stays).
    if (!cursor_shape_sent_ && presenter_.features().cursor_shape && picture.cursor_on_screen()) {
      cursor_shape_sent_ = true;
      update_leave_string();
    }
  }
  if (batch_.empty() || output_gone_) return;
  switch (tty::write_batch(batch_)) {
    case tty::BatchWrite::kWritten:
      break;
    case tty::BatchWrite::kGone:
      output_gone_ = true;
      break;
    case tty::BatchWrite::kHeldOff:
      // A signal's handler is giving the terminal back: once it is taken again, draw it whole.
      forget_shown();
      break;
  }
}

namespace {
// Whether the terminal has sent bytes that have not been read yet.
bool input_waiting() {
  pollfd p{tty::kInput, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}
}  // namespace

void Session::decode_into(std::span<std::uint16_t> out, ReadResult& result) {
  if (typed_at_notice_) {
    typed_at_notice_ = false;
    discard_input();
  }
  if (notice_up_) {
    // Nothing typed at the notice reaches the program (see set_notice).
    discard_keys({reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()},
                 decoder_options_, decoder_state_);
    pending_.clear();
    return;
  }
  // The Esc timeout has passed only when no byte came for that long: bytes that arrived while the
  // program was busy and still wait in the kernel may be the rest of a sequence cut by a read.
  const bool timed_out =
      !pending_.empty() && Clock::now() - last_input_ >= escape_timeout_ && !input_waiting();
  std::size_t used = 0;
  while (result.count < out.size() && used < pending_.size()) {
    const std::span<const std::uint8_t> rest(
        reinterpret_cast<const std::uint8_t*>(pending_.data()) + used, pending_.size() - used);
    KeyResult key = decode_key(rest, timed_out, decoder_options_, decoder_state_);
    if (key.status == KeyStatus::kNeedMore) {
      if (!timed_out) break;
      // A sequence that still wants more after the timeout never ends: drop its first byte.
      key.status = KeyStatus::kDiscard;
      key.length = 1;
    }
    const std::size_t length = std::clamp<std::size_t>(key.length, 1, rest.size());
    if (key.status == KeyStatus::kKey) out[result.count++] = key.word;
    if (key.status == KeyStatus::kMouse && mouse_reports_.size() < kMaxMouseReports) {
      mouse_reports_.push_back(decode_mouse_report(rest.first(length)));
    }
    used += length;
  }
  pending_.erase(0, used);
  // Asked only while something is being thrown away, for note_input.
  if (decoder_state_.skipping != Skipping::kNothing && pending_.empty()) {
    nothing_was_waiting_ = !input_waiting();
  }
}

Session::Wait Session::wait_for_input(int timeout_ms) {
  pollfd fds[2] = {{tty::kInput, POLLIN, 0}, {tty::wake_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? Wait::kWoken : Wait::kHangup;
  if (ready == 0) return Wait::kTimeout;
  if ((fds[1].revents & POLLIN) != 0) {
    tty::drain_wake();
    return Wait::kWoken;
  }
  const short input = fds[0].revents;
  if ((input & POLLIN) == 0) {
    return (input & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? Wait::kHangup : Wait::kTimeout;
  }
  char chunk[kReadChunk];
  const ssize_t n = ::read(tty::kInput, chunk, sizeof chunk);
  if (n > 0) {
    note_input();
    const std::string_view bytes(chunk, static_cast<std::size_t>(n));
    tty::note_input(bytes);
    if (replies_owed_) {
      pending_ += reply_rest_;
      reply_rest_.clear();
    }
    pending_ += bytes;
    if (replies_owed_) take_late_replies();
    return Wait::kInput;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Wait::kWoken;
  // End of input (0) or an error such as EIO: the terminal has gone.
  return Wait::kHangup;
}

void Session::note_input() {
  const Clock::time_point now = Clock::now();
  // A terminal sends a sequence's bytes together: after a pause, whatever was being thrown away
  // has ended, and what comes now is new. Not when the bytes were already waiting while the
  // program was busy: then they came together with the ones before.
  if (now - last_input_ >= escape_timeout_ && nothing_was_waiting_) decoder_state_ = {};
  last_input_ = now;
}

void Session::take_late_replies() {
  TerminalReplies late;
  late.position_reported = !decoder_options_.position_report_expected;
  take_replies(pending_, late);
  if (late.position_reported) decoder_options_.position_report_expected = false;
  if (late.device_attributes) {
    replies_owed_ = false;
    return;
  }
  const std::size_t cut = unfinished_reply(pending_, decoder_options_.position_report_expected);
  if (cut != std::string::npos) {
    reply_rest_ = pending_.substr(cut);
    pending_.erase(cut);
  }
}

void Session::settle_owed(std::string bytes) {
  TerminalReplies late;
  late.position_reported = true;
  take_replies(bytes, late);
  const std::size_t cut =
      late.device_attributes ? std::string::npos : unfinished_reply(bytes, false);
  reply_rest_ = cut == std::string::npos ? std::string() : bytes.substr(cut);
  if (late.device_attributes) replies_owed_ = false;
}

int Session::escape_wait_ms() const {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(last_input_ + escape_timeout_ - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

ReadResult Session::read_keys(std::span<std::uint16_t> out, bool block) {
  ReadResult result;
  if (!open_) {
    result.hung_up = true;
    return result;
  }
  take_back();
  if (replies_owed_ && Clock::now() >= owed_until_) {
    // A terminal that sent the start of an answer and never its rest: that start is no key.
    replies_owed_ = false;
    reply_rest_.clear();
  }
  for (;;) {
    take_events(true);
    decode_into(out, result);
    if (result.count == out.size()) return result;
    const bool waiting = block && result.count == 0 && mouse_reports_.empty();
    const int timeout = !waiting ? 0 : pending_.empty() ? -1 : escape_wait_ms();
    switch (wait_for_input(timeout)) {
      case Wait::kInput:
      case Wait::kWoken:
        continue;
      case Wait::kHangup:
        result.hung_up = true;
        return result;
      case Wait::kTimeout:
        // While waiting, a timeout is the Esc timeout passing: decode again.
        if (waiting) continue;
        return result;
    }
  }
}

void Session::ring_bell() {
  constexpr std::string_view kBell = "\a";
  if (!open_ || output_gone_) return;
  if (tty::write_batch(kBell) == tty::BatchWrite::kGone) output_gone_ = true;
}

void Session::discard_input() {
  // What was thrown away may end in the first part of a sequence whose rest is still to come: the
  // decoder is told, so that the rest is thrown away too and does not arrive as typed keys.
  // The terminal's queue is read, not flushed: paste brackets among it are followed.
  std::string discarded = std::move(pending_);
  pending_.clear();
  if (open_) {
    for (int i = 0; i < kDrainReads; ++i) {
      pollfd p{tty::kInput, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
      char sink[kReadChunk];
      const ssize_t n = ::read(tty::kInput, sink, sizeof sink);
      if (n <= 0) break;
      note_input();
      tty::note_input(std::string_view(sink, static_cast<std::size_t>(n)));
      discarded.append(sink, static_cast<std::size_t>(n));
      // Only the end of what was thrown away can hold a cut sequence.
      if (discarded.size() > 2 * kReadChunk) discarded.erase(0, discarded.size() - kReadChunk);
    }
  }
  // While answers are owed, what was thrown away may have ended a cut one or started another.
  if (replies_owed_ && (!reply_rest_.empty() || !discarded.empty())) {
    settle_owed(reply_rest_ + discarded);
  }
  discard_keys({reinterpret_cast<const std::uint8_t*>(discarded.data()), discarded.size()},
               decoder_options_, decoder_state_);
}

}  // namespace wendril::terminal

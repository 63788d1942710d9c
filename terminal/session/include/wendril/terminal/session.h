// The terminal session: the one terminal on standard input and output that shows the picture and
// sends the keys, taken over for the life of the session and given back as it was found on every
// way out (normal exit, std::exit, an uncaught exception, the ending and fatal signals).
//
// Error policy: a terminal that cannot be driven is refused once, at open, with a one-line reason.
// After that nothing fails loudly: every input byte is untrusted and decoded or dropped, and a
// terminal that has gone away is reported as a hangup by read_keys.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendril/terminal/charset.h"
#include "wendril/terminal/identification.h"
#include "wendril/terminal/key_decoder.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"
#include "wendril/terminal/replies.h"

namespace wendril::terminal {

struct TerminalSize {
  int rows = 0;
  int columns = 0;  // 0 x 0: the terminal does not say, and is taken to be large enough
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Whether an 80 x 25 picture fits.
[[nodiscard]] bool fits_picture(TerminalSize size);

// What the terminal is and does comes from the environment (see identify); these are the
// session's own times.
struct SessionOptions {
  // A lone ESC is the Esc key once no further byte has come for this long.
  std::chrono::milliseconds escape_timeout{50};
  // How long open waits for the answers to its queries; a terminal that answers nothing costs
  // this much at start. Answers that come later are discarded as input.
  std::chrono::milliseconds query_timeout{150};
};

struct ReadResult {
  std::size_t count = 0;  // keys stored at the front of the caller's span
  bool hung_up = false;   // the terminal has gone (end of input, hangup, error)
};

class Session {
 public:
  // Takes the terminal: saves its modes, switches to raw input, the alternate screen, autowrap
  // off, cursor hidden, stray reports off; asks what the terminal supports and has set, then sets
  // the key modes (paste brackets, Alt as ESC first, the application keypad) where it said how it
  // had them, and pushes the kitty keyboard flags where it answered. Null, with a one-line reason
  // in `refusal` and the terminal untouched, when standard input or output is no terminal, TERM is
  // unset, "dumb" or a VT52, or another session holds the terminal. The colours, the character
  // set (outside UTF-8 REP is not used: the character it repeats may be one of another set), the
  // cursor's shape and the keypad are as `environment` identifies the terminal.
  [[nodiscard]] static std::unique_ptr<Session> open(const TerminalEnvironment& environment,
                                                     const SessionOptions& options,
                                                     std::string& refusal);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Shows `picture` at the top-left corner in one write: only what differs from what the terminal
  // shows. On a terminal smaller than 80 x 25, a centred notice with both sizes instead; the
  // picture comes back whole when the terminal is large enough again. While the notice shows,
  // nothing typed reaches the program (see read_keys) and Ctrl-C ends it, as the notice says.
  // After a resize or a stop and continue, the next presentation (or the wait in read_keys)
  // repaints in full. With `rows` (bit r for row r), only those rows of cells may differ from the
  // picture presented before: the rest are not looked at (a row given here and not presented yet,
  // under a notice or while the terminal is given back, is looked at the next time).
  void present(const Picture& picture, std::uint32_t rows = kEveryRow);

  // Stores up to out.size() keys (BIOS buffer words) decoded from what the terminal has sent. The
  // terminal is read only while `out` has room, so nothing typed is lost; bytes of a sequence that
  // is not complete are kept for the next call. With `block`, waits until at least one key or
  // mouse report came (or the terminal went), repainting meanwhile on resize or continue. Keys
  // typed while the notice shows are thrown away, and so is what waits unread when the picture
  // comes back.
  [[nodiscard]] ReadResult read_keys(std::span<std::uint16_t> out, bool block);

  // From now on to the end of the session the terminal sends mouse reports (presses, releases,
  // motion with a button held, the wheel), which read_keys keeps for take_mouse_reports; a wait
  // in read_keys ends at one as at a key. Every way out and every give-back turns the reports off,
  // and taking the terminal back on again. Until this is called the terminal's own selection
  // works as usual.
  void report_mouse();
  // The mouse reports read since the last call, oldest first.
  [[nodiscard]] std::vector<MouseReport> take_mouse_reports();

  // Whether bytes are held that may still make keys (read, not yet decoded or handed over).
  [[nodiscard]] bool input_pending() const { return !pending_.empty(); }

  // Throws away what the user has typed that no key was made of yet: the held bytes and what the
  // terminal has buffered.
  void discard_input();

  // Rings the terminal's bell (BEL), at once and apart from the pictures; nothing when the
  // terminal has gone.
  void ring_bell();

  // Gives the terminal back as it was found, for a while (the program is done with the screen for
  // now); take_back takes it again and the next picture is drawn whole. Whatever a program run
  // meanwhile left the terminal's modes at, the end gives back the modes found at the session's
  // start. Reading keys takes it back too. Both do nothing when there is nothing to do.
  void give_back();
  void take_back() {
    if (given_back_) take_back_now();
  }
  [[nodiscard]] bool given_back() const { return given_back_; }

  // Gives the terminal back as it was found. Idempotent; the destructor calls it.
  void close();
  // The same, once read_keys has found the terminal gone and the process is about to exit: it
  // returns once the hangup's late signals have come (a short while at most), and holds SIGHUP
  // and SIGCONT off in the calling thread from then on, so that neither ends or stalls the exit.
  void close_after_hangup();

  [[nodiscard]] const TerminalReplies& replies() const { return replies_; }
  [[nodiscard]] const TerminalFeatures& features() const { return presenter_.features(); }
  [[nodiscard]] const KeyDecoderOptions& decoder_options() const { return decoder_options_; }
  [[nodiscard]] TerminalSize size() const { return size_; }
  // Whether the picture is shown in colour (see shows_colour).
  [[nodiscard]] bool shows_colour() const { return colour_; }

 private:
  Session(TerminalFeatures features, const TerminalIdentity& identity,
          const SessionOptions& options, std::uint8_t erase);
  void take_back_now();
  struct ModeStrings {
    std::string enter;
    std::string leave;
  };
  // The enter and leave strings for what the terminal has said and the session has changed so far.
  [[nodiscard]] ModeStrings mode_strings() const;
  // The leave string for what has been changed so far, handed to the signal-safe hold.
  void update_leave_string();
  // What the terminal shows is unknown (at the start, on taking it back, after a resize or a
  // stop): its size is asked again and the next picture is drawn whole, the notice included.
  void forget_shown();
  enum class Wait : std::uint8_t { kInput, kWoken, kTimeout, kHangup };
  // Acts on what the signal handlers posted (resize, continue): the terminal's picture is unknown,
  // so the next one is drawn whole; with `repaint`, at once.
  void take_events(bool repaint);
  void show(const Picture& picture);
  void decode_into(std::span<std::uint16_t> out, ReadResult& result);
  [[nodiscard]] Wait wait_for_input(int timeout_ms);
  [[nodiscard]] int escape_wait_ms() const;
  // Bytes have just been read from the terminal.
  void note_input();
  // While answers to the start-up queries are still owed (no DA1 yet), takes the late ones out of
  // the held input and keeps the start of one cut short apart, so that its rest, when it comes,
  // is thrown away with it rather than read as typed keys.
  void take_late_replies();
  // Bytes thrown away (a flush) while answers are owed: what of a cut answer is left to come.
  void settle_owed(std::string bytes);
  // Shows the notice or the picture: what changes for the keys between the two.
  void set_notice(bool up);
  [[nodiscard]] termios raw_modes() const;

  Presenter presenter_;
  KeyDecoderOptions decoder_options_;
  std::chrono::milliseconds escape_timeout_;
  bool colour_ = true;
  TerminalReplies replies_;
  bool application_keypad_ = false;
  bool cursor_shape_sent_ = false;  // a DECSCUSR went out: leaving puts the user's shape back
  termios first_modes_{};           // the terminal's modes at the start, given back at the end
  bool notice_up_ = false;          // the notice stands instead of the picture
  bool typed_at_notice_ = false;  // the picture is back: what waits unread was typed at the notice
  bool replies_owed_ = false;     // DA1 has not come yet
  std::string reply_rest_;        // the start of a late answer, until its rest comes
  std::chrono::steady_clock::time_point owed_until_{};
  TerminalSize size_;
  std::string pending_;            // input bytes not yet decoded
  KeyDecoderState decoder_state_;  // what of a sequence that is no key is still to be dropped
  // Whether the terminal had sent nothing more when the bytes read last were used up.
  bool nothing_was_waiting_ = true;
  std::chrono::steady_clock::time_point last_input_{};
  std::string batch_;
  // The last picture shown, for a repaint: the presenter keeps it where it presented it.
  Picture last_picture_{};
  bool have_picture_ = false;
  bool presenter_has_picture_ = false;
  // The rows that may differ from the picture the presenter has, given to present since then.
  std::uint32_t rows_to_look_at_ = kEveryRow;
  bool notice_shown_ = false;  // the notice for size_ is on the terminal
  bool output_gone_ = false;
  bool open_ = false;
  bool given_back_ = false;
  bool mouse_reporting_ = false;
  std::vector<MouseReport> mouse_reports_;
};

}  // namespace wendril::terminal

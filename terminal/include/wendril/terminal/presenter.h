// Turns pictures into the fewest terminal bytes that make the terminal show them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "wendril/terminal/charset.h"
#include "wendril/terminal/picture.h"

namespace wendril::terminal {

enum class ColourDepth : std::uint8_t {
  kAnsi16,      // SGR 30-37 / 90-97 foregrounds, 40-47 backgrounds
  kTrueColour,  // SGR 38;2;r;g;b with the exact VGA palette
  kPalette256,  // SGR 38;5;n with the nearest entries of the 256-colour palette's fixed colours
};

// What the terminal was found to support; everything off is always safe.
struct TerminalFeatures {
  ColourDepth colour = ColourDepth::kAnsi16;
  bool synchronized_update = false;  // DECSET 2026 brackets around each batch
  bool repeat_character = false;     // REP (CSI n b) repeats any preceding graphic character
  bool cursor_shape = false;         // DECSCUSR (CSI n SP q) sets underline or block
};

// Keeps what the terminal shows and sends only the difference. The terminal is assumed to be on
// the alternate screen with autowrap off; the picture sits at its top-left corner.
class Presenter {
 public:
  // `glyphs`: the bytes that draw each PC character on this terminal (its character set's).
  explicit Presenter(TerminalFeatures features,
                     const GlyphBytes& glyphs = glyph_bytes(Codeset::kUtf8));
  ~Presenter();
  Presenter(Presenter&&) noexcept;
  Presenter& operator=(Presenter&&) noexcept;

  // Appends to `out` the bytes that turn what the terminal shows into `picture`: nothing when it
  // shows it already, otherwise one batch (in synchronized-update brackets where the terminal
  // takes them). Cells that look alike count as alike (code 0 and the blank; on a monochrome
  // picture, attributes that differ only in colour). The cursor is shown at the picture's cursor
  // place while the picture's cursor is visible and lies on the 80 x 25 screen, hidden
  // otherwise. Afterwards the presenter takes the terminal to show `picture`.
  void present(const Picture& picture, std::string& out);

  // What the terminal shows is unknown (after a stop and resume, a resize or a notice): the next
  // present clears the terminal and repaints every cell.
  void invalidate();

  [[nodiscard]] const TerminalFeatures& features() const { return features_; }
  // The picture last presented (a blank one before the first), kept also after invalidate, so
  // that a caller need not keep its own copy to repaint.
  [[nodiscard]] const Picture& last_presented() const { return shown_picture_; }

 private:
  TerminalFeatures features_;
  // What the terminal shows, as far as the presenter knows. Cells are kept as looks (see the
  // implementation): a glyph with the colours and attributes it is drawn in.
  std::array<std::uint32_t, kCells> shown_{};
  Picture shown_picture_{};  // the picture last presented
  bool valid_ = false;       // false: what the terminal shows is unknown; clear and repaint
  std::uint32_t pen_ = 0;    // the style the terminal draws with, packed; known while valid_
  int cursor_row_ = -1;      // where the terminal's cursor is; -1 unknown
  int cursor_column_ = -1;   // -1 unknown, also after writing the last column
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int cursor_style_ = -1;    // DECSCUSR value last sent; -1 unknown
  std::unique_ptr<struct PresenterMemory> memory_;  // what it keeps to decide faster
  // One frame's working memory (some 200 KB), allocated once: off the stack, so that a program
  // may present from a thread with a small stack or under a small stack limit.
  std::unique_ptr<struct PresenterWorkspace> workspace_;
};

}  // namespace wendril::terminal

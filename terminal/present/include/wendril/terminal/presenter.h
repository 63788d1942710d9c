// Turns pictures into the fewest terminal bytes that make the terminal show them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "wendril/terminal/charset.h"
#include "wendril/terminal/picture.h"

namespace wendril::terminal {

enum class ColourDepth : std::uint8_t {
  kAnsi16,      // SGR 30-37 / 90-97 foregrounds, 40-47 backgrounds
  kTrueColour,  // SGR 38;2;r;g;b with the exact VGA palette
  kPalette256,  // SGR 38;5;n with the nearest entries of the 256-colour palette's fixed colours
};

// What the terminal was found to support; everything off is always safe. The two on by default
// are what nearly every terminal does: the session turns them off where it knows otherwise.
struct TerminalFeatures {
  ColourDepth colour = ColourDepth::kAnsi16;
  bool synchronized_update = false;  // DECSET 2026 brackets around each batch
  bool repeat_character = false;     // REP (CSI n b) repeats any preceding graphic character
  bool cursor_shape = false;         // DECSCUSR (CSI n SP q) sets underline or block
  // Erased cells (ECH, EL) take the pen's background (bce). Off: an erase is relied on only in
  // the default colours, anything else is written as blanks.
  bool background_erase = true;
  // Cells and lines are inserted and deleted (ICH, DCH, insert mode, IL, DL), so that what moved
  // is shifted rather than written again.
  bool insert_delete = true;
  // Left and right margins (DECLRMM, DECSLRM), so that a rectangle of the picture can scroll
  // on its own. Only where the terminal answered that it has margins (DECRQM 69), never from the
  // name it gives: many terminals call themselves xterm.
  bool left_right_margins = false;
  // Column insertion and deletion (DECIC, DECDC), so that a rectangle of rows moves sideways in
  // one control. No query asks for them, and terminals that took margins from the VT420 did not
  // all take them too: only where the terminal has margins and says it is a VT420 or later.
  bool column_editing = false;
};

// The modes that change where drawing lands, as the presenter needs them: insert mode, origin
// mode and left and right margins off, the scrolling region the whole screen. Sent before every
// full repaint (another program may have left them set, or a batch cut short), and by the
// session's leave string and its restore after a fatal signal. Each mode is a sequence of its
// own: libvterm reads only the first of several.
inline constexpr std::string_view kPresenterModesReset = "\x1b[4l\x1b[?6l\x1b[?69l\x1b[r";

// The modes a batch may leave set for the next one, as the presenter takes the terminal to have
// them: kept only while what the terminal shows is known; a repaint puts them back first
// (kPresenterModesReset), as every way out does (the session's leave string).
struct PresenterModes {
  bool insert = false;  // insert mode (IRM)
  // The scrolling region (DECSTBM), rows `region_top` to `region_bottom` from 0; a bottom of -1
  // is the whole screen, the region reset.
  int region_top = 0;
  int region_bottom = -1;
  // Left and right margin mode (DECLRMM) and the margins (DECSLRM), columns `margin_left` to
  // `margin_right` from 0; a right of -1 is the whole width (always so with the mode off).
  bool margin_mode = false;
  int margin_left = 0;
  int margin_right = -1;
  friend bool operator==(PresenterModes, PresenterModes) = default;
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
  // The same, where the caller knows which rows may differ from the picture last presented
  // (`rows`, bit r for row r): the cells of every other row are taken to be as they were, and are
  // not looked at. After invalidate, or with another video mode, every row is looked at anyway.
  void present(const Picture& picture, std::uint32_t rows, std::string& out);

  // What the terminal shows is unknown (after a stop and resume, a resize or a notice): the next
  // present clears the terminal and repaints every cell.
  void invalidate();

  // The terminal's cursor has been hidden by the caller (as the session's enter string does), so
  // the next present need not hide it again.
  void cursor_hidden() { cursor_visible_ = 0; }

  // The terminal's size, where known: at exactly 80 x 25 nothing lies beside or below the
  // picture, so erasing and shifting lines in the picture's own colours cannot colour anything
  // else. Unknown (0) until told; any other size is taken as larger.
  void set_terminal_size(int rows, int columns);

  // While set, every present appends to `trace` an account of its frame: the rows changed, the
  // plans priced and chosen, and every move, attribute change, control and run of glyphs sent
  // with its size. Null stops it.
  void set_trace(std::string* trace) { trace_ = trace; }

  [[nodiscard]] const TerminalFeatures& features() const { return features_; }
  // The modes the last batch left set. Invalidating forgets them: the next present puts them back.
  [[nodiscard]] PresenterModes modes() const { return modes_; }
  // The picture last presented (a blank one before the first), kept also after invalidate, so
  // that a caller need not keep its own copy to repaint.
  [[nodiscard]] const Picture& last_presented() const { return shown_picture_; }

 private:
  TerminalFeatures features_;
  Picture shown_picture_{};  // the picture last presented
  bool valid_ = false;       // false: what the terminal shows is unknown; clear and repaint
  std::uint32_t pen_ = 0;    // the style the terminal draws with, packed; known while valid_
  int cursor_row_ = -1;      // where the terminal's cursor is; -1 unknown
  int cursor_column_ = -1;   // -1 unknown, also after writing the last column
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int cursor_style_ = -1;    // DECSCUSR value last sent; -1 unknown
  PresenterModes modes_;     // known while valid_; put back by the repaint otherwise
  bool exact_width_ = false;
  bool exact_height_ = false;
  std::string* trace_ = nullptr;
  // What the terminal shows and what it must show, cell by cell, and the working memory of a
  // frame: allocated once, with the presenter.
  std::unique_ptr<struct PresenterMemory> memory_;
};

}  // namespace wendril::terminal

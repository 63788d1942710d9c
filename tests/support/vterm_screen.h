// A real terminal emulator (libvterm) for tests: feed it the bytes a program writes to its
// terminal, then read back what a user would see, cell by cell, and where the cursor is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace wendril::test {

// A colour as the terminal holds it: its own default, an index into its palette (SGR 30-37,
// 90-97, 40-47, 100-107), or 24-bit (SGR 38;2 / 48;2).
struct TerminalColour {
  enum class Kind : std::uint8_t { kDefault, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  std::uint8_t index = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  static TerminalColour default_colour() { return {}; }
  static TerminalColour indexed(std::uint8_t i) { return {Kind::kIndexed, i, 0, 0, 0}; }
  static TerminalColour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {Kind::kRgb, 0, r, g, b};
  }
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

// Appends code point `c` to `out` in UTF-8.
void append_utf8(std::string& out, char32_t c);
std::string to_string(const TerminalColour& colour);

// The glyph of the right half of a double-width character (width 0 there).
inline constexpr char32_t kContinuation = 0xFFFFFFFF;

struct TerminalCell {
  char32_t glyph = U' ';  // an erased cell reads as a blank
  int width = 1;          // 2 for a double-width glyph, 0 for its right half
  TerminalColour fg;
  TerminalColour bg;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

std::string to_string(const TerminalCell& cell);

// The same sight with reverse video resolved: reverse over two explicit colours is those colours
// swapped. Over a default colour reverse stays a flag, as the terminal's defaults are unknown.
TerminalCell resolve_reverse(TerminalCell cell);

enum class CursorShape : std::uint8_t { kBlock, kUnderline, kBarLeft };

class VtermScreen {
 public:
  // A terminal of the given size, UTF-8, just reset (autowrap on, cursor visible at the top left).
  explicit VtermScreen(int rows = 25, int columns = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  // Off: an 8-bit terminal, reading each byte as one character (libvterm has no Latin-1 set: it
  // shows a byte above 0x9F by its low seven bits) and 0x80-0x9F as C1 controls. Resets the
  // terminal: call it before feeding.
  void set_utf8(bool utf8);
  void resize(int rows, int columns);
  // Keeps a separate alternate screen (DECSET 1049), as a terminal emulator does: a program that
  // leaves it gives back the screen that was there before. Off, both are one screen.
  void enable_alternate_screen();

  [[nodiscard]] int rows() const { return rows_; }
  [[nodiscard]] int columns() const { return columns_; }

  // Out-of-range places read as a blank default cell.
  [[nodiscard]] TerminalCell cell(int row, int column) const;
  // The glyphs of one row in UTF-8, every column (blanks included, nothing trimmed; the right
  // half of a double-width glyph adds nothing).
  [[nodiscard]] std::string row_text(int row) const;

  // The colour a palette entry has in libvterm's own palette.
  [[nodiscard]] TerminalColour palette_rgb(std::uint8_t index) const;

  [[nodiscard]] int cursor_row() const;
  [[nodiscard]] int cursor_column() const;
  [[nodiscard]] bool cursor_visible() const { return cursor_visible_; }
  [[nodiscard]] bool cursor_blink() const { return cursor_blink_; }
  [[nodiscard]] CursorShape cursor_shape() const { return cursor_shape_; }
  // How many times a program set the cursor's shape (DECSCUSR); the reset does not count.
  [[nodiscard]] int cursor_shape_changes() const { return shape_changes_; }

  // Which mouse reports the program asked for: none (0), presses and releases (1), motion too
  // while a button is held (2), or all motion (3), as libvterm's VTERM_PROP_MOUSE says.
  [[nodiscard]] int mouse_reporting() const { return mouse_reporting_; }

  // What the terminal answered (device reports and the like), taken out.
  std::string take_output();

 private:
  friend struct VtermCallbacks;
  void connect();

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  bool cursor_blink_ = true;
  CursorShape cursor_shape_ = CursorShape::kBlock;
  int shape_changes_ = 0;
  int mouse_reporting_ = 0;
  bool counting_ = false;
  std::string output_;
};

}  // namespace wendril::test

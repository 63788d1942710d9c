/*
 * Turns any string of bytes into a run of edits to one picture, with presentations of it in
 * between. Script deals out the bytes, play_presenter_script() reads features and then operations
 * from them, and present() hands each result to the ScriptTerminal, which does the judging. The
 * picture carries over from one operation to the next, so each presentation builds on what the
 * earlier ones left. The number of bytes each operation reads is part of the input format:
 * changing it gives saved inputs another meaning.
 */
#include "presenter_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wendril::test {
namespace {

using terminal::ColourDepth;
using terminal::kColumns;
using terminal::kModeColour;
using terminal::kModeMonochrome;
using terminal::kRows;
using terminal::Picture;
using terminal::Presenter;
using terminal::TerminalFeatures;

// Something else wrote to the terminal, and left modes set.
constexpr std::string_view kForeignBytes =
    "\x1b[1;5;7;41mX\x1b[3;77Hend of line text\x1b[m\x1b[4h\x1b[6;20r\x1b[?6h";

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return at_ >= size_; }
  // Past the end it deals zeros, so an operation cut short still runs to completion.
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // Gives 0 to n - 1; `n` must be above 0, which the callers ensure by passing kRows - top and the
  // like with top below kRows.
  int below(int n) { return next() % n; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Clips at the bottom and right only; a caller that can go negative has to check that itself.
void put(Picture& p, int row, int column, std::uint16_t cell) {
  if (row < kRows && column < kColumns)
    p.cells[static_cast<std::size_t>(row * kColumns + column)] = cell;
}

std::uint16_t cell_of(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<std::uint16_t>(attribute << 8 | character);
}

// The second presentation goes into a string of its own, so the terminal can see what an unchanged
// picture costs.
void present(Presenter& presenter, const Picture& picture, ScriptTerminal& terminal) {
  std::string bytes;
  presenter.present(picture, bytes);
  std::string again;
  presenter.present(picture, again);
  terminal.presented(picture, bytes, again);
}

}  // namespace

void play_presenter_script(const std::uint8_t* data, std::size_t size, ScriptTerminal& terminal) {
  Script script(data, size);
  const std::uint8_t setup = script.next();
  TerminalFeatures features;
  features.colour = (setup & 1) != 0 ? ColourDepth::kTrueColour : ColourDepth::kAnsi16;
  features.repeat_character = (setup & 2) != 0;
  features.synchronized_update = (setup & 4) != 0;
  features.cursor_shape = (setup & 8) != 0;
  // These two bits switch a feature off, so a setup byte of 0 has both on.
  features.background_erase = (setup & 32) == 0;
  features.insert_delete = (setup & 64) == 0;
  features.left_right_margins = (script.next() & 1) != 0;
  features.column_editing = features.left_right_margins;
  const bool exact_size = (setup & 128) != 0;
  Presenter presenter(features);
  if (exact_size) presenter.set_terminal_size(kRows, kColumns);
  terminal.start(features, exact_size);
  Picture picture;
  picture.mode = (setup & 16) != 0 ? kModeMonochrome : kModeColour;
  // A blank (0x20) in attribute 0x07, light grey on black.
  picture.cells.fill(0x0720);

  int operations = 0;
  while (!script.done() && operations++ < 256) {
    switch (script.below(11)) {
      case 0: {  // one cell
        const int row = script.below(kRows);
        const int column = script.below(kColumns);
        const std::uint8_t character = script.next();
        put(picture, row, column, cell_of(character, script.next()));
        break;
      }
      case 1: {  // a rectangle of one cell
        const int top = script.below(kRows);
        const int left = script.below(kColumns);
        const int rows = 1 + script.below(kRows);
        const int columns = 1 + script.below(kColumns);
        const std::uint8_t character = script.next();
        const std::uint16_t value = cell_of(character, script.next());
        // The rectangle may reach past the edge, where put() drops the cells: left 70 with 20
        // columns fills 70 to 79.
        for (int r = top; r < top + rows; ++r) {
          for (int c = left; c < left + columns; ++c) put(picture, r, c, value);
        }
        break;
      }
      case 2:  // the cursor: place (off the screen too) and shape
        picture.cursor_row = script.next();
        picture.cursor_column = script.next();
        picture.cursor_start = script.next();
        picture.cursor_end = script.next();
        break;
      case 3:
        present(presenter, picture, terminal);
        break;
      case 4:
        // The foreign bytes leave insert mode, a scroll region of rows 6 to 20 and origin mode
        // set. The presenter is invalidated afterwards, since what it knew of the terminal no
        // longer holds.
        terminal.foreign(kForeignBytes);
        presenter.invalidate();
        break;
      case 5:
        // The cells stay as they are but must now look different: attribute 0x01 is blue in colour
        // and underlined in monochrome.
        picture.mode = picture.mode == kModeColour ? kModeMonochrome : kModeColour;
        break;
      case 6: {  // a run of text in one attribute
        const int row = script.below(kRows);
        int column = script.below(kColumns);
        const std::uint8_t attribute = script.next();
        // Stops at the end of the row; text bytes not read by then are taken as the next
        // operations.
        for (int n = script.below(80); n > 0 && column < kColumns; --n) {
          put(picture, row, column++, cell_of(script.next(), attribute));
        }
        break;
      }
      case 8: {  // a rectangle moved by a few cells, what it uncovers left as it was
        const int top = script.below(kRows);
        const int left = script.below(kColumns);
        // The size is limited to what lies below and right of the corner, so was.at() stays inside
        // the picture.
        const int rows = 1 + script.below(kRows - top);
        const int columns = 1 + script.below(kColumns - left);
        const int down = script.below(5) - 2;
        const int right = script.below(7) - 3;
        // Source and target overlap, so the cells are read from a copy; otherwise some would be
        // moved twice.
        const Picture was = picture;
        for (int r = top; r < top + rows; ++r) {
          for (int c = left; c < left + columns; ++c) {
            if (r + down >= 0 && c + right >= 0) put(picture, r + down, c + right, was.at(r, c));
          }
        }
        break;
      }
      case 9: {  // a block of rows scrolled, the rows it brings in blank
        const int top = script.below(kRows);
        const int bottom = top + script.below(kRows - top);
        // From -3 to 3, where a positive value moves the rows up: with top 5, bottom 10 and 2, row
        // 5 gets row 7, and rows 9 and 10 become blank.
        const int by = script.below(7) - 3;
        const Picture was = picture;
        for (int r = top; r <= bottom; ++r) {
          const int from = r + by;
          for (int c = 0; c < kColumns; ++c) {
            put(picture, r, c,
                from >= top && from <= bottom ? was.at(from, c) : cell_of(0x20, 0x07));
          }
        }
        break;
      }
      case 10: {  // cells inserted into or deleted from a span of a row
        const int row = script.below(kRows);
        const int first = script.below(kColumns);
        const int last = first + script.below(kColumns - first);
        // From -4 to 4, where a positive value inserts: with span 10 to 20 and 3, column 13 gets
        // column 10, columns 10 to 12 get the fill, and the last three cells are lost. A negative
        // value deletes and fills at the right end.
        const int by = script.below(9) - 4;
        const std::uint16_t fill = cell_of(script.next(), script.next());
        const Picture was = picture;
        for (int c = first; c <= last; ++c) {
          const int from = c - by;
          put(picture, row, c, from >= first && from <= last ? was.at(row, from) : fill);
        }
        break;
      }
      // Only operation 7 comes here; the other values below 11 have cases of their own.
      default: {  // the whole screen from a little generator
        std::uint32_t state = script.next() | static_cast<std::uint32_t>(script.next()) << 8U;
        const std::uint8_t spread = script.next();
        for (auto& v : picture.cells) {
          state = state * 1103515245U + 12345U;
          const auto r = static_cast<std::uint8_t>(state >> 16U);
          // `r` is also the attribute byte of the value stored, so `spread` sets both how many
          // cells are filled and their foregrounds: 4 fills about a quarter, with foregrounds 0 to
          // 3, and 0 blanks the whole screen.
          v = (r & 0x0F) < (spread & 0x0F) ? static_cast<std::uint16_t>(state >> 8U)
                                           : static_cast<std::uint16_t>(0x0720);
        }
        break;
      }
    }
  }
  // Edits made after the last present operation are shown here, and an empty script still presents
  // one blank picture.
  present(presenter, picture, terminal);
}

}  // namespace wendril::test

// The BIOS video service, int 10h, as the PC's BIOS does it for text page 0.
#include <algorithm>
#include <array>

#include "machine.h"

namespace wendril::pc {
namespace {

using detail::kScreenColumns;
using detail::kScreenRows;
using detail::machine;

// 01h: set cursor shape. The shape is the adapter's, not a page's, so no page is given.
void set_cursor_shape(Regs& r) {
  detail::Machine& m = machine();
  ++m.counters.cursor_calls;
  if (m.cursor_start != r.ch || m.cursor_end != r.cl) detail::display_changed();
  m.cursor_start = r.ch;
  m.cursor_end = r.cl;
}

// 02h: set cursor position. Nothing is clamped: a place off the screen is kept, and the BIOS
// writes made there are lost.
void set_cursor_position(Regs& r) {
  detail::Machine& m = machine();
  ++m.counters.cursor_calls;
  if (r.bh != 0) return;
  if (m.cursor_row != r.dh || m.cursor_column != r.dl) detail::display_changed();
  m.cursor_row = r.dh;
  m.cursor_column = r.dl;
}

// 03h: read cursor shape and position.
void read_cursor(Regs& r) {
  ++machine().counters.cursor_calls;
  if (r.bh != 0) return;
  r.ch = machine().cursor_start;
  r.cl = machine().cursor_end;
  r.dh = machine().cursor_row;
  r.dl = machine().cursor_column;
}

// 06h: scroll the rectangle up by AL rows, blanking the rows that come free with attribute BH; AL
// 0, or AL not less than the rectangle's height, blanks all of it. The rectangle is clipped to the
// screen, so no cell outside page 0 is touched.
void scroll_up(Regs& r) {
  detail::Machine& m = machine();
  ++(r.al == 0 ? m.counters.clears : m.counters.scrolls);
  const int top = r.ch;
  const int left = r.cl;
  const int bottom = std::min<int>(r.dh, kScreenRows - 1);
  const int right = std::min<int>(r.dl, kScreenColumns - 1);
  if (top > bottom || left > right) return;
  detail::display_changed();
  const int height = bottom - top + 1;
  const int lines = (r.al == 0 || r.al >= height) ? height : r.al;
  const auto blank = static_cast<std::uint16_t>(r.bh << 8 | ' ');
  for (int row = top; row <= bottom; ++row) {
    const int from = row + lines;
    for (int column = left; column <= right; ++column) {
      const std::uint16_t cell =
          from <= bottom ? detail::screen_cell(from * kScreenColumns + column) : blank;
      detail::set_screen_cell(row * kScreenColumns + column, cell);
    }
  }
}

// 09h: write AL with attribute BL, CX times, from the cursor along its row; the cursor stays.
void write_character(Regs& r) {
  if (r.bh != 0) return;
  detail::Machine& m = machine();
  ++m.counters.bios_writes;
  const auto cell = static_cast<std::uint16_t>(r.bl << 8 | r.al);
  const int count = r.ch << 8 | r.cl;
  const int row = m.cursor_row;
  const int column = m.cursor_column;
  detail::log_event({StoreEvent::Kind::kBiosWrite,
                     static_cast<std::uint16_t>((row * kScreenColumns + column) * 2), cell,
                     static_cast<std::uint16_t>(count)});
  if (row >= kScreenRows) return;
  const int end = std::min(kScreenColumns, column + count);
  if (column < end) detail::display_changed();
  for (int c = column; c < end; ++c) detail::set_screen_cell(row * kScreenColumns + c, cell);
}

// 0Fh: read video mode.
void read_video_mode(Regs& r) {
  r.al = machine().mode;
  r.ah = kScreenColumns;
  r.bh = 0;
}

struct Function {
  std::uint8_t number;
  void (*run)(Regs&);
};
constexpr std::array<Function, 6> kFunctions = {{
    {0x01, set_cursor_shape},
    {0x02, set_cursor_position},
    {0x03, read_cursor},
    {0x06, scroll_up},
    {0x09, write_character},
    {0x0F, read_video_mode},
}};

}  // namespace

void int10(Regs& r) {
  detail::ensure_host();
  const auto function = std::find_if(kFunctions.begin(), kFunctions.end(),
                                     [&](const Function& f) { return f.number == r.ah; });
  if (function != kFunctions.end()) function->run(r);
}

}  // namespace wendril::pc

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
  const bool changed = m.cursor_start != r.ch || m.cursor_end != r.cl;
  detail::publish(m.cursor_start, r.ch);
  detail::publish(m.cursor_end, r.cl);
  if (changed) detail::display_changed();
}

// 02h: set cursor position. The BIOS keeps a place for each of the eight pages; page 0's is the
// cursor shown. Nothing is clamped: a place off the screen is kept, and a BIOS write made there
// lands wherever row x 80 + column falls in display memory.
void set_cursor_position(Regs& r) {
  detail::Machine& m = machine();
  ++m.counters.cursor_calls;
  if (r.bh >= detail::kPages) return;
  if (r.bh != 0) {
    m.other_pages[r.bh - 1U] = {r.dh, r.dl};
    return;
  }
  const bool changed = m.cursor_row != r.dh || m.cursor_column != r.dl;
  detail::publish(m.cursor_row, r.dh);
  detail::publish(m.cursor_column, r.dl);
  if (changed) detail::display_changed();
}

// 03h: read cursor shape and the page's position.
void read_cursor(Regs& r) {
  const detail::Machine& m = machine();
  ++machine().counters.cursor_calls;
  if (r.bh >= detail::kPages) return;
  r.ch = m.cursor_start;
  r.cl = m.cursor_end;
  const detail::CursorPlace place =
      r.bh == 0 ? detail::CursorPlace{m.cursor_row, m.cursor_column} : m.other_pages[r.bh - 1U];
  r.dh = place.row;
  r.dl = place.column;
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
  detail::display_changed();
}

// 09h: write AL with attribute BL, CX times, from the page's cursor on; the cursor stays. The
// BIOS stores the cells one after another in display memory, from the cell at row x 80 + column
// of the page, so a count longer than the rest of the row goes on at the start of the next rows
// (and past the end of the page); what would fall past the end of display memory is lost.
void write_character(Regs& r) {
  if (r.bh >= detail::kPages) return;
  detail::Machine& m = machine();
  const auto cell = static_cast<std::uint16_t>(r.bl << 8 | r.al);
  const int count = r.ch << 8 | r.cl;
  const detail::CursorPlace place =
      r.bh == 0 ? detail::CursorPlace{m.cursor_row, m.cursor_column} : m.other_pages[r.bh - 1U];
  const std::size_t start =
      r.bh * detail::kPageStride + (std::size_t{place.row} * kScreenColumns + place.column) * 2;
  if (r.bh == 0) {
    ++m.counters.bios_writes;
    detail::log_event({StoreEvent::Kind::kBiosWrite, static_cast<std::uint16_t>(start), cell,
                       static_cast<std::uint16_t>(count)});
  }
  // Cells are words: `start` is even, as every page starts at an even offset.
  const std::span<detail::DisplayWord> memory = detail::fitted_memory();
  for (std::size_t word = start / 2; word < memory.size() && word < start / 2 + std::size_t(count);
       ++word) {
    detail::publish(memory[word], cell);
  }
  if (count > 0 && start < detail::kPageBytes) detail::display_changed();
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

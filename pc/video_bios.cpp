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
  if (changed) detail::display_changed(0);  // the cursor alone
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
  if (changed) detail::display_changed(0);  // the cursor alone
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

// 06h and 07h: scroll the rectangle up (06h) or down (07h) by AL rows, blanking the rows that come
// free with attribute BH; AL 0, or AL not less than the rectangle's height, blanks all of it. The
// rectangle is clipped to the screen, so no cell outside page 0 is touched.
void scroll(Regs& r, bool down) {
  detail::Machine& m = machine();
  ++(r.al == 0 ? m.counters.clears : m.counters.scrolls);
  const int top = r.ch;
  const int left = r.cl;
  const int bottom = std::min<int>(r.dh, kScreenRows - 1);
  const int right = std::min<int>(r.dl, kScreenColumns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int lines = (r.al == 0 || r.al >= height) ? height : r.al;
  const std::span<detail::DisplayWord> memory = detail::fitted_memory();
  const auto width = static_cast<std::size_t>(right - left + 1);
  const auto row_start = [&](int row) {
    return static_cast<std::size_t>(row) * kScreenColumns + static_cast<std::size_t>(left);
  };
  const auto blank = static_cast<detail::DisplayWord>(r.bh << 8 | ' ');
  // Each row takes the one `lines` below it (above it, down), in the order that reads every row
  // before it is written over; the rows that come free are blank.
  for (int i = 0; i < height; ++i) {
    const int row = down ? bottom - i : top + i;
    const int from = down ? row - lines : row + lines;
    const bool moved = from >= top && from <= bottom;
    for (std::size_t c = 0; c < width; ++c) {
      detail::publish(memory[row_start(row) + c], moved ? memory[row_start(from) + c] : blank);
    }
  }
  detail::display_changed();
}
void scroll_up(Regs& r) { scroll(r, false); }
void scroll_down(Regs& r) { scroll(r, true); }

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

// 0Eh: teletype output of AL on the page shown, as the IBM BIOS writes for DOS and for programs
// that print a character at a time. BEL sounds the bell and moves nothing; BS moves the cursor one
// column back, stopping at column 0; CR goes to column 0; LF goes one row down. Any other byte is
// written at the cursor as a character, keeping the cell's attribute (BL is the colour only in
// graphics modes), and the cursor moves on, to the next row's start after the last column. Going
// down from the bottom row scrolls the screen up one row instead, the new row taking the attribute
// of the cell at the cursor; the cursor stays on the bottom row. A cursor placed off the screen
// moves on from where it is (a row past the bottom does not scroll), as the BIOS's own tests are
// for the last column and the bottom row exactly.
void teletype(Regs& r) {
  constexpr std::uint8_t kBell = 0x07;
  constexpr std::uint8_t kBackspace = 0x08;
  constexpr std::uint8_t kLineFeed = 0x0A;
  constexpr std::uint8_t kCarriageReturn = 0x0D;
  detail::Machine& m = machine();
  int row = m.cursor_row;
  int column = m.cursor_column;
  bool next_row = false;
  switch (r.al) {
    case kBell:
      host().ring_bell();
      return;
    case kBackspace:
      if (column > 0) --column;
      break;
    case kCarriageReturn:
      column = 0;
      break;
    case kLineFeed:
      next_row = true;
      break;
    default: {
      const std::span<detail::DisplayWord> memory = detail::fitted_memory();
      const std::size_t at = std::size_t(row) * kScreenColumns + std::size_t(column);
      if (at < memory.size()) {
        detail::publish(memory[at], static_cast<detail::DisplayWord>((memory[at] & 0xFF00) | r.al));
      }
      if (at * 2 < detail::kPageBytes) detail::display_changed();
      // Only the column just past the last one wraps: a cursor placed further off the screen
      // moves on from where it is, as the BIOS compares for equality.
      if (++column == kScreenColumns) {
        column = 0;
        next_row = true;
      }
      break;
    }
  }
  if (next_row && row == kScreenRows - 1) {
    const std::size_t at = std::size_t(row) * kScreenColumns + std::size_t(column);
    const std::span<detail::DisplayWord> memory = detail::fitted_memory();
    Regs up;
    up.al = 1;
    up.bh = at < memory.size() ? static_cast<std::uint8_t>(memory[at] >> 8) : 0x07;
    up.dh = kScreenRows - 1;
    up.dl = kScreenColumns - 1;
    scroll_up(up);
  } else if (next_row) {
    ++row;
  }
  const bool moved = m.cursor_row != row || m.cursor_column != column;
  detail::publish(m.cursor_row, static_cast<std::uint8_t>(row & 0xFF));
  detail::publish(m.cursor_column, static_cast<std::uint8_t>(column & 0xFF));
  if (moved) detail::display_changed(0);  // the cursor alone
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
constexpr std::array<Function, 8> kFunctions = {{
    {0x01, set_cursor_shape},
    {0x02, set_cursor_position},
    {0x03, read_cursor},
    {0x06, scroll_up},
    {0x07, scroll_down},
    {0x09, write_character},
    {0x0E, teletype},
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

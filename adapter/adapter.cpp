// The video and keyboard adapter over the PC's BIOS services and display memory.
#include "wendril/adapter.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "bios_scroll.h"
#include "wendril/pc_services.h"

namespace wendril {

std::uint16_t video_segment = 0;
std::uint16_t video_columns = 80;
std::uint16_t cursor_on = 1;
CursorShape saved_shape;
std::uint8_t kbd_pending_scan = 0;
std::int16_t mou_level = -1;
void (*detail::pointer_call)(std::uint16_t function) = nullptr;

// Out of line: every write pays one call and a test, and only the mouse's users more.
[[gnu::noinline]] void detail::pointer_aside(std::uint16_t function) {
  if (mou_level == 0 && pointer_call != nullptr) pointer_call(function);
}

namespace {

// BIOS function numbers (AH).
constexpr std::uint8_t kSetCursorShape = 0x01;
constexpr std::uint8_t kSetCursorPosition = 0x02;
constexpr std::uint8_t kReadCursor = 0x03;
constexpr std::uint8_t kScrollUp = 0x06;
constexpr std::uint8_t kWriteCharacter = 0x09;
constexpr std::uint8_t kReadVideoMode = 0x0F;
constexpr std::uint8_t kReadKey = 0x00;
constexpr std::uint8_t kPeekKey = 0x01;
constexpr std::uint8_t kStoreKey = 0x05;
constexpr std::uint8_t kReadEnhancedKey = 0x10;
constexpr std::uint8_t kPeekEnhancedKey = 0x11;

constexpr std::uint8_t kMonochromeMode = 7;
// Start-line byte that turns the cursor off: bit 5 set.
constexpr std::uint8_t kCursorOff = 0x20;

using detail::attribute_of;
using detail::kColourBits;
using detail::kLightGrey;
using detail::shown_attribute;

// The attribute rule on a whole cell, without a branch: a run of cells is stored in one loop.
std::uint16_t shown_cell(std::uint16_t cell) {
  constexpr std::uint16_t kColourBitsOfCell = std::uint16_t{kColourBits} << 8;
  constexpr std::uint16_t kLightGreyOfCell = std::uint16_t{kLightGrey} << 8;
  const bool colourless = (cell & kColourBitsOfCell) == 0;
  return static_cast<std::uint16_t>(cell | (colourless ? kLightGreyOfCell : 0));
}

std::uint8_t low_byte(std::int16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Whether a coordinate fits the byte the BIOS takes it in; a larger one would wrap onto the screen.
bool fits_byte(std::int16_t value) { return value >= 0 && value <= 0xFF; }

void scroll(std::uint8_t lines, std::uint16_t attr, int top, int left, int bottom, int right) {
  detail::bios_scroll(kScrollUp, lines, attr, top, left, bottom, right);
}

void set_cursor_position(std::uint8_t row, std::uint8_t column) {
  pc::Regs r;
  r.ah = kSetCursorPosition;
  r.bh = 0;
  r.dh = row;
  r.dl = column;
  pc::int10(r);
}

}  // namespace

void vid_set_columns(std::int16_t columns, const char* /*ignored*/) {
  video_columns = static_cast<std::uint16_t>(columns);
}

namespace {

// A cell written through the BIOS: the cursor placed on it, then the character written once.
void write_through_bios(std::uint16_t cell, std::int16_t row, std::int16_t column) {
  if (!fits_byte(row) || !fits_byte(column)) return;
  set_cursor_position(low_byte(row), low_byte(column));
  pc::Regs r;
  r.ah = kWriteCharacter;
  r.al = static_cast<std::uint8_t>(cell & 0xFF);
  r.bh = 0;
  r.bl = shown_attribute(attribute_of(cell));
  r.ch = 0;
  r.cl = 1;
  pc::int10(r);
}

// Cells made shown and stored at a time: a small buffer, as the DOS program's stack is small.
constexpr unsigned kCellsAtOnce = 40;

// The direct store of a run into display memory: the cells left of the screen or past the end of
// the segment are lost. In 32 bits without sign: the largest offset, (32767 x 65535 + 32767) x 2,
// is below 2^32.
void store_run(const std::uint16_t* cells, std::int16_t count, std::int16_t row,
               std::int16_t column) {
  if (row < 0) return;
  const unsigned skipped = column < 0 ? static_cast<unsigned>(-column) : 0U;
  if (skipped >= static_cast<unsigned>(count)) return;
  const std::uint32_t first =
      (std::uint32_t(row) * video_columns + std::uint32_t(column + std::int32_t(skipped))) * 2U;
  if (first > 0xFFFEU) return;  // past the end of the segment
  const unsigned fit = std::min(static_cast<unsigned>(count) - skipped, (0xFFFEU - first) / 2 + 1);
  std::uint16_t shown[kCellsAtOnce];
  for (unsigned done = 0; done < fit; done += kCellsAtOnce) {
    const unsigned n = std::min(kCellsAtOnce, fit - done);
    for (unsigned i = 0; i < n; ++i) shown[i] = shown_cell(cells[skipped + done + i]);
    pc::poke16_run(video_segment, static_cast<std::uint16_t>(first + 2U * done), shown,
                   static_cast<std::uint16_t>(n));
  }
}

}  // namespace

// One cell is a run of one: direct output and the BIOS's each have one way to a cell.
void vid_put_cell(std::uint16_t cell, std::int16_t row, std::int16_t column) {
  vid_put_cells(&cell, 1, row, column);
}

void vid_put_cells(const std::uint16_t* cells, std::int16_t count, std::int16_t row,
                   std::int16_t column) {
  if (count <= 0) return;
  detail::pointer_aside(detail::kHidePointer);
  if (video_segment != 0) {
    store_run(cells, count, row, column);
  } else {
    const int last = std::min(int{column} + count - 1, int{INT16_MAX});
    for (int c = column; c <= last; ++c) {
      write_through_bios(cells[c - column], row, static_cast<std::int16_t>(c));
    }
  }
  detail::pointer_aside(detail::kShowPointer);
}

void vid_set_cursor(std::int16_t row, std::int16_t column) {
  set_cursor_position(low_byte(row), low_byte(column));
}

void vid_release() { pc::give_back_console(); }

void vid_cursor_visible(std::int16_t on) {
  const std::uint16_t was_on = cursor_on;
  cursor_on = static_cast<std::uint16_t>(on);
  pc::Regs r;
  if (on != 0) {
    r.ah = kSetCursorShape;
    r.ch = saved_shape.start;
    r.cl = saved_shape.end;
    pc::int10(r);
    return;
  }
  if (was_on == 0) return;  // keep the shape saved by the first hide
  r.ah = kReadCursor;
  r.bh = 0;
  pc::int10(r);
  saved_shape = {r.ch, r.cl};
  pc::Regs hide;
  hide.ah = kSetCursorShape;
  hide.ch = kCursorOff;
  hide.cl = 0;
  pc::int10(hide);
}

void vid_scroll_up(std::uint16_t attr, std::int16_t top, std::int16_t left, std::int16_t bottom,
                   std::int16_t right) {
  scroll(1, attr, top, left, bottom, right);
}

void vid_clear(std::uint16_t attr, std::int16_t rows, std::int16_t columns) {
  scroll(0, attr, 0, 0, rows - 1, columns - 1);
}

void vid_select(std::int16_t method) {
  if (method == 0) {
    video_segment = 0;
    return;
  }
  if (method != -1) {
    video_segment = pc::kColourSegment;
    return;
  }
  pc::Regs r;
  r.ah = kReadVideoMode;
  pc::int10(r);
  video_segment = r.al == kMonochromeMode ? pc::kMonochromeSegment : pc::kColourSegment;
}

std::uint16_t kbd_read() {
  if (kbd_pending_scan != 0) {
    const std::uint16_t scan = kbd_pending_scan;
    kbd_pending_scan = 0;
    return scan;
  }
  pc::Regs r;
  r.ah = kReadKey;
  pc::int16(r);
  if (r.al == 0) kbd_pending_scan = r.ah;
  return r.ax();
}

std::uint16_t kbd_ready() {
  pc::Regs r;
  r.ah = kPeekKey;
  pc::int16(r);
  return r.zf ? 0 : r.ax();
}

std::uint16_t kbd_read_enhanced() {
  pc::Regs r;
  r.ah = kReadEnhancedKey;
  pc::int16(r);
  return r.ax();
}

bool kbd_peek_enhanced(std::uint16_t& word) {
  pc::Regs r;
  r.ah = kPeekEnhancedKey;
  pc::int16(r);
  if (r.zf) return false;
  word = r.ax();
  return true;
}

bool kbd_store(std::uint16_t word) {
  pc::Regs r;
  r.ah = kStoreKey;
  r.ch = static_cast<std::uint8_t>(word >> 8);
  r.cl = static_cast<std::uint8_t>(word & 0xFF);
  pc::int16(r);
  return r.al == 0;
}

}  // namespace wendril

// The display dump: at exit, when the DOS environment variable WENDRIL_DUMP names a file, the
// program writes there what the display shows (the fitted adapter's page 0, the mode, the cursor)
// and what it used of its memory. Tests read it back; the program itself is not changed by it.
//
// Layout, little-endian: "WDMP", then bytes mode, cursor row, cursor column, cursor start line,
// cursor end line, 0; then words peak heap, peak stack, heap capacity, stack reserve; then the
// 2,000 cells of the screen.
#include <cstring>

#include "wendril/dos/files.h"
#include "wendril/dos/heap.h"
#include "wendril/dos/interrupt.h"
#include "wendril/dos/program.h"
#include "wendril/pc_services.h"

namespace wendril::dos {
namespace {

constexpr std::uint16_t kCells = 80 * 25;
// int 10h functions (AH).
constexpr std::uint8_t kReadCursor = 0x03;
constexpr std::uint8_t kReadVideoMode = 0x0F;
constexpr std::uint8_t kMonochromeMode = 7;

void put_word(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFFU);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFFU);
}

}  // namespace

void dump_display_if_asked() {
  char name[80];
  if (!environment_value("WENDRIL_DUMP", name, sizeof name)) return;
  pc::Regs mode;
  mode.ah = kReadVideoMode;
  pc::int10(mode);
  pc::Regs cursor;
  cursor.ah = kReadCursor;
  cursor.bh = 0;  // page 0
  pc::int10(cursor);
  // Bit 7 of the mode is not part of it: set, the last mode set kept the display memory.
  const auto video_mode = static_cast<std::uint8_t>(mode.al & 0x7FU);

  std::uint8_t header[20] = {'W', 'D', 'M', 'P'};
  header[4] = video_mode;
  header[5] = cursor.dh;
  header[6] = cursor.dl;
  header[7] = cursor.ch;
  header[8] = cursor.cl;
  put_word(header + 10, program_heap().peak());
  put_word(header + 12, stack_peak());
  put_word(header + 14, program_heap().capacity());
  put_word(header + 16, kStackReserve);

  const int handle = create_file(name);
  if (handle < 0) return;
  write_handle(handle, header, sizeof header);
  const std::uint16_t segment =
      video_mode == kMonochromeMode ? pc::kMonochromeSegment : pc::kColourSegment;
  // A row at a time, so the dump needs only a small buffer on the stack.
  std::uint8_t row[160];
  for (std::uint16_t cell = 0; cell < kCells; cell += 80) {
    for (std::uint16_t c = 0; c < 80; ++c) {
      put_word(row + 2 * c, pc::peek16(segment, static_cast<std::uint16_t>((cell + c) * 2)));
    }
    write_handle(handle, row, sizeof row);
  }
  close_handle(handle);
}

}  // namespace wendril::dos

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

constexpr std::uint16_t kPspEnvironment = 0x2C;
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

bool environment_value(const char* name, char* out, std::size_t size) {
  const std::uint16_t environment = far_load16(program_segment(), kPspEnvironment);
  if (environment == 0 || size == 0) return false;
  const std::size_t name_length = std::strlen(name);
  // NAME=value strings, each ending with a zero, and an empty string after the last. The
  // environment is at most 32 KiB.
  std::uint16_t at = 0;
  while (at < 0x8000 && far_load8(environment, at) != 0) {
    std::size_t i = 0;
    while (i < name_length && far_load8(environment, static_cast<std::uint16_t>(at + i)) ==
                                  static_cast<std::uint8_t>(name[i])) {
      ++i;
    }
    const bool match =
        i == name_length && far_load8(environment, static_cast<std::uint16_t>(at + i)) == '=';
    if (match) {
      auto from = static_cast<std::uint16_t>(at + i + 1);
      std::size_t n = 0;
      for (std::uint8_t c; n + 1 < size && (c = far_load8(environment, from)) != 0; ++from, ++n) {
        out[n] = static_cast<char>(c);
      }
      out[n] = '\0';
      return true;
    }
    while (at < 0x8000 && far_load8(environment, at) != 0) ++at;
    ++at;
  }
  return false;
}

void command_argument(char* out, std::size_t size) {
  if (size == 0) return;
  constexpr std::uint16_t kTailLength = 0x80;  // PSP: the tail's length, then its characters
  const std::uint16_t segment = program_segment();
  const std::uint8_t length = far_load8(segment, kTailLength);
  std::size_t n = 0;
  for (std::uint16_t i = 0; i < length && i < 127; ++i) {
    auto c = static_cast<char>(far_load8(segment, static_cast<std::uint16_t>(kTailLength + 1 + i)));
    if (c == ' ' || c == '\t') {
      if (n > 0) break;
      continue;
    }
    if (c == '\r') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (n + 1 < size) out[n++] = c;
  }
  out[n] = '\0';
}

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

// vid_scroll: a screen rectangle moved up or down by any number of rows, through the BIOS.
#include "bios_scroll.h"
#include "wendril/adapter.h"

namespace wendril {
namespace {

constexpr std::uint8_t kScrollUp = 0x06;
constexpr std::uint8_t kScrollDown = 0x07;
// AL is a byte; any count at least the rectangle's height blanks it all, as 255 does.
constexpr int kMostLines = 0xFF;

}  // namespace

void vid_scroll(std::uint16_t attr, std::int16_t lines, std::int16_t top, std::int16_t left,
                std::int16_t bottom, std::int16_t right) {
  // 0 would ask the BIOS to blank the rectangle: moving by no rows moves nothing.
  if (lines == 0) return;
  const int count = lines > 0 ? lines : -lines;
  detail::bios_scroll(lines > 0 ? kScrollUp : kScrollDown,
                      static_cast<std::uint8_t>(count > kMostLines ? kMostLines : count), attr, top,
                      left, bottom, right);
}

}  // namespace wendril

// Text in UTF-8 written as code page 437 cells, and a key's character as UTF-8.
#include <array>

#include "wendril/cp437.h"
#include "wendril/screen.h"

namespace wendril {
namespace {

// Each ASCII character as a string of its own, so that every call gives a string that stays.
constexpr auto kAscii = [] {
  std::array<std::array<char, 2>, 0x80> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i][0] = static_cast<char>(i);
  return table;
}();

}  // namespace

std::int16_t waddstr_utf8(Window* win, const char* str) {
  if (win == nullptr || str == nullptr) return ERR;
  std::int16_t result = OK;
  for (const char* p = str; *p != '\0';) {
    const int code = utf8_to_cp437(p);
    result = waddch(win, static_cast<Cell>(code < 0 ? '?' : code));
  }
  return result;
}

std::int16_t mvwaddstr_utf8(Window* win, std::int16_t y, std::int16_t x, const char* str) {
  if (wmove(win, y, x) == ERR) return ERR;
  return waddstr_utf8(win, str);
}

const char* key_utf8(int key) {
  // A control character is printed as itself (Enter a newline), not as the glyph it shows on the
  // display; ASCII is its own UTF-8.
  if (key <= 0 || key > 0xFF) return "";
  if (key < 0x80) return kAscii[static_cast<std::size_t>(key)].data();
  return cp437_utf8(static_cast<std::uint8_t>(key)).data();
}

}  // namespace wendril

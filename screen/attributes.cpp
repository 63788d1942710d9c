// The window's attribute word as curses programs set it: on, off, set and read.
#include "wendril/screen.h"

namespace wendril {

std::int16_t wattron(Window* win, Cell a) {
  if (win == nullptr) return ERR;
  win->attrs = static_cast<std::uint16_t>(win->attrs | a);
  return OK;
}

std::int16_t wattroff(Window* win, Cell a) {
  if (win == nullptr) return ERR;
  win->attrs = static_cast<std::uint16_t>(win->attrs & ~a);
  return OK;
}

std::int16_t wattrset(Window* win, Cell a) {
  if (win == nullptr) return ERR;
  win->attrs = a;
  return OK;
}

std::int16_t wattr_get(const Window* win, Cell* attrs, short* pair, void* /*opts*/) {
  if (win == nullptr) return ERR;
  if (attrs != nullptr) *attrs = win->attrs;
  if (pair != nullptr) *pair = 0;
  return OK;
}

}  // namespace wendril

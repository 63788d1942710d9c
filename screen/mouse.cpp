// The mouse for a key loop: the driver's press and release counts turned into events, queued for
// getmouse, and a wait that ends at a key or at the mouse. The driver keeps counts and last places
// per button, not a history, so a poll makes of them the presses and releases that must have
// happened: alternating, ending in the state the button is in now.
#include <cstddef>
#include <cstdint>

#include "mouse_wait.h"
#include "wendril/adapter.h"
#include "wendril/pc_services.h"
#include "wendril/screen.h"

namespace wendril {
namespace detail {

std::int16_t (*mouse_wait)(Window* win) = nullptr;

}  // namespace detail

namespace {

constexpr std::size_t kQueueSize = 16;
constexpr std::uint16_t kButtons = 3;
constexpr std::int16_t kButtonNames[kButtons] = {BUTTON_LEFT, BUTTON_RIGHT, BUTTON_MIDDLE};
constexpr std::uint8_t kDosInputStatus = 0x0B;  // int 21h: AL 0FFh when a character waits

std::int16_t buttons = 0;  // what mouse_on found; 0 before
MouseEvent queue[kQueueSize];
std::size_t queue_head = 0;
std::size_t queued = 0;

void enqueue(const MouseEvent& event) {
  if (queued == kQueueSize) return;
  queue[(queue_head + queued) % kQueueSize] = event;
  ++queued;
}

// The presses and releases of one button since the last poll, in the order they must have come.
void take_button(std::uint16_t button) {
  const MouseButtonData presses = mou_presses(button);
  const MouseButtonData releases = mou_releases(button);
  const bool held = (releases.buttons & (1U << button)) != 0;
  bool press = presses.count > releases.count || (presses.count == releases.count && !held);
  for (unsigned n = 0; n < presses.count + releases.count; ++n, press = !press) {
    const MouseButtonData& at = press ? presses : releases;
    enqueue({kButtonNames[button], at.row, at.column, static_cast<std::int16_t>(press ? 1 : 0)});
  }
}

void poll_mouse() {
  for (std::uint16_t button = 0; button < kButtons && button < static_cast<std::uint16_t>(buttons);
       ++button) {
    take_button(button);
  }
  const MouseState state = mou_state();
  const std::int16_t wheel = state.wheel < 0 ? BUTTON_WHEEL_UP : BUTTON_WHEEL_DOWN;
  for (int step = 0; step < (state.wheel < 0 ? -state.wheel : state.wheel); ++step) {
    enqueue({wheel, state.row, state.column, 1});
  }
}

// The same source as the read that follows: DOS character input keeps keys the BIOS's 84-key
// peek would throw away (F11, F12).
bool key_waits() {
  if ((input_mode & IM_BIOS) != 0) return kbd_ready() != 0;
  pc::Regs r;
  r.ah = kDosInputStatus;
  pc::int21(r);
  return r.al != 0;
}

std::int16_t wait_for_key_or_mouse(Window* win) {
  for (;;) {
    if (queued != 0) return KEY_MOUSE;
    if (key_waits()) return 0;
    poll_mouse();
    if (queued != 0) return KEY_MOUSE;
    if ((win->flags & WF_NODELAY) != 0) return -1;
    kbd_idle();
  }
}

}  // namespace

std::int16_t mouse_on() {
  queue_head = queued = 0;
  buttons = mou_reset();
  if (buttons == 0) return 0;
  mou_show();
  detail::mouse_wait = wait_for_key_or_mouse;
  return buttons;
}

void mouse_off() {
  detail::mouse_wait = nullptr;
  if (mou_level == 0) mou_hide();
  buttons = 0;
  queue_head = queued = 0;
}

std::int16_t getmouse(MouseEvent* event) {
  if (event == nullptr || queued == 0) return ERR;
  *event = queue[queue_head];
  queue_head = (queue_head + 1) % kQueueSize;
  --queued;
  return OK;
}

}  // namespace wendril

// The mouse pointer taken away around a write to the display, while it shows: the driver puts back
// the cell it covered when the pointer moves, and would undo a write under it. The driver is
// called through a pointer that mou_reset sets, so that a program without the mouse links none of
// its calls.
#pragma once

#include <cstdint>

#include "wendril/adapter.h"

namespace wendril::detail {

inline constexpr std::uint16_t kShowPointer = 0x01;
inline constexpr std::uint16_t kHidePointer = 0x02;

// int 33h with AX `function`; null until the mouse is reset.
extern void (*pointer_call)(std::uint16_t function);

// Hides (kHidePointer) or shows (kShowPointer) the pointer if it shows: called in pairs around a
// write, which changes nothing of whether it shows.
void pointer_aside(std::uint16_t function);

}  // namespace wendril::detail

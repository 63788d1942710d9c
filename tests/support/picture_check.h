// What a terminal must show for a PC picture, and a check of a libvterm screen against it. The
// expectations are written out here from the PC's rules, apart from the presenter's own tables.
#pragma once

#include <cstdint>
#include <string>

#include "vterm_screen.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test {

// The VGA text palette's colour for PC colour 0-15, as an RGB terminal colour.
TerminalColour vga_colour(int pc_colour);

// The terminal cell that shows display-memory cell `cell` (character low byte, attribute high
// byte) in video mode `mode`, with reverse video already resolved (see resolve_reverse).
TerminalCell expected_cell(std::uint8_t mode, terminal::ColourDepth depth, std::uint16_t cell);

// The cursor shape a BIOS shape asks for: a block when it covers more than half the cell's scan
// lines (8 in colour text, 14 in monochrome), an underline otherwise.
CursorShape expected_cursor_shape(const terminal::Picture& picture);

// Whether the picture's cursor shows: the BIOS shape does not hide it and it lies on the screen.
bool expected_cursor_visible(const terminal::Picture& picture);

// Compares every cell of the picture's 80 x 25 area and the cursor (place and visibility, and
// the shape where `features` can set it). Returns an empty string when the screen shows the
// picture, otherwise a description of the first differences.
std::string compare_screen(const VtermScreen& screen, const terminal::Picture& picture,
                           const terminal::TerminalFeatures& features);

}  // namespace wendril::test

// The demo's help page: a full-screen window read once from the help file and shown over the
// screen until a key is pressed.
//
// The help file is text with one-byte control codes: 0x02 bold, 0x06 blink, 0x12 reverse video and
// 0x15 underline add to the attribute of the text that follows, 0x0E goes back to normal, 0x0A
// starts a new line at column 3, 0x0C ends the page. Every other byte is shown as a character (tab
// and backspace act as in waddch, and a line longer than the screen wraps to column 0). Text starts
// at row 0, column 3. Reading follows DOS text streams: carriage returns are dropped and a 0x1A
// byte ends the data.
#pragma once

#include <cstdint>

#include "help_file.h"
#include "wendril/screen.h"

namespace wendril::demo {

struct HelpPage {
  Window* win = nullptr;   // the page; WF_LEAVE and WF_KEYPAD
  Window* save = nullptr;  // the screen under the page while it is shown
};

// Shows the page named `name`, reading the file on the first request only, waits for one key and
// puts the previous screen back (the cursor shows at (0, 0) until the next refresh places it).
// Returns 1 when the page was shown, 0 when the windows cannot be made or the file cannot be opened
// (anything but a regular file counts as one that cannot be opened). After an open failure later
// requests show the blank page; after a window failure they try to make the windows again.
std::int16_t show_help(HelpPage& page, const char* name);

// Reads the page from `file` into `win`. Reading stops at the end of the data,
// at 0x0C, at a new line below the last row, or at a character that no longer fits, so no more of
// the file is read than the page shows.
void load_help(HelpFile& file, Window* win);

}  // namespace wendril::demo

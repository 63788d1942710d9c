// The key probe that the real-terminal tests run inside a terminal emulator. It starts the terminal
// host as any program on the stand-in PC does, shows the probe picture (every foreground over
// every background, box-drawing glyphs, the bottom-right cell), and then writes every word the host
// puts into the BIOS buffer, in the enhanced form it is stored in (grey keys with E0, F11 and F12,
// the Alt words of an enhanced keyboard), to the report file named by its argument, one line each
// in hex. "ready" comes first, once the terminal has been sent the picture. It runs until its
// terminal goes away.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "probe_picture.h"
#include "wendril/pc.h"

namespace {

using wendril::pc::Regs;

int report_fd = -1;

void report(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(report_fd, text.data(), text.size());
}

void show_picture() {
  Regs r;
  r.ah = 0x0F;  // read video mode; the first call starts the terminal host
  wendril::pc::int10(r);
  const std::uint16_t segment = r.al == wendril::terminal::kModeMonochrome
                                    ? wendril::pc::kMonochromeSegment
                                    : wendril::pc::kColourSegment;
  const wendril::terminal::Picture picture = wendril::test::probe_picture();
  for (std::size_t i = 0; i < picture.cells.size(); ++i) {
    wendril::pc::poke16(segment, static_cast<std::uint16_t>(i * 2), picture.cells[i]);
  }
  r.ah = 0x02;  // the cursor where the picture has it
  r.bh = 0;
  r.dh = picture.cursor_row;
  r.dl = picture.cursor_column;
  wendril::pc::int10(r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  report_fd = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (report_fd < 0) return 2;
  show_picture();
  wendril::pc::KeyBuffer keys;
  wendril::pc::host().service_keyboard(keys, false);  // shows the picture
  report("ready");
  for (;;) {
    while (!keys.empty()) {
      char word[8];
      std::snprintf(word, sizeof word, "%04X", keys.pop());
      report(word);
    }
    wendril::pc::host().service_keyboard(keys, true);
  }
}

// libFuzzer target for the demo's help page reader: any bytes as the help file, read into a
// full-screen window made as the demo makes its page, then shown.
//
// Checked for every input:
// - reading changes only the page window: no other window's cells and no display service;
// - the page stays a window on the screen, with its cursor inside it and its row pointers its rows;
// - what a DOS text stream never hands over (carriage returns, everything from a 0x1A on) and what
//   follows the end of the page (0x0C) make no difference: the page, cursor and attribute read
//   from the input equal those read from the input without them;
// - the page, refreshed, reaches the display cell for cell (attribute rule applied), every cell
//   output on the 80 x 25 page, and newscr agrees with curscr afterwards.
#include <sys/mman.h>  // memfd_create
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "help_page.h"

namespace {

using namespace wendril;
using fuzz::require;

constexpr std::uint8_t kEndOfPage = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEndOfText = 0x1A;

// A page window as show_help makes it.
Window* make_page(fuzz::KeptLibrary& library) {
  Window* page = library.newwin_kept(0, 0, 0, 0);
  set_window_flag(page, 1, WF_LEAVE);
  set_window_flag(page, 1, WF_KEYPAD);
  return page;
}

// Reads the bytes as the help file, from a file in memory opened by name, the way the demo opens
// the file it reads.
void read_page(Window* page, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::memfd_create("help", MFD_CLOEXEC);
  require(fd >= 0, "no file in memory for the input");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    require(put > 0, "cannot write the input to the file in memory");
    done += static_cast<std::size_t>(put);
  }
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  demo::HelpFile file(name.c_str());
  require(file.is_open(), "the file in memory does not open");
  demo::load_help(file, page);
  ::close(fd);
}

// The bytes that reach the page: without carriage returns, up to the first 0x1A or 0x0C.
std::vector<std::uint8_t> page_bytes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> kept;
  for (const std::uint8_t b : bytes) {
    if (b == kEndOfText || b == kEndOfPage) break;
    if (b != kCarriageReturn) kept.push_back(b);
  }
  return kept;
}

WENDRIL_UNCOVERED bool same_page(const Window* a, const Window* b) {
  if (a->cury != b->cury || a->curx != b->curx || a->attrs != b->attrs) return false;
  for (int r = 0; r < a->maxy; ++r) {
    for (int c = 0; c < a->maxx; ++c) {
      if (a->line[r][c] != b->line[r][c]) return false;
    }
  }
  return true;
}

WENDRIL_UNCOVERED void check_shown(const Window* page) {
  const terminal::Picture display = pc::snapshot();
  for (int r = 0; r < page->maxy; ++r) {
    for (int c = 0; c < page->maxx; ++c) {
      require(display.at(r, c) == fuzz::shown_cell(page->line[r][c]),
              "the display does not show the page");
      require(newscr->line[r][c] == curscr->line[r][c], "newscr differs from curscr");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::KeptLibrary library;
  library.start(3);
  std::vector<pc::StoreEvent> log;
  pc::set_store_log(&log);

  Window* page = make_page(library);
  std::vector<fuzz::WindowCopy> others(3);
  others[0].take(curscr);
  others[1].take(newscr);
  others[2].take(stdscr);
  const pc::Counters calls = pc::counters();

  std::vector<std::uint8_t> bytes(data, data + size);
  read_page(page, bytes);
  for (const fuzz::WindowCopy& other : others) {
    require(other.unchanged(), "reading the page changed another window");
  }
  require(log.empty() && fuzz::same_video_calls(calls, pc::counters()),
          "reading the page used the display");
  fuzz::check_window(page);

  std::vector<std::uint8_t> shown = page_bytes(bytes);
  if (shown != bytes) {
    Window* again = make_page(library);
    read_page(again, shown);
    require(same_page(page, again), "carriage returns, 0x1A or what follows 0x0C changed the page");
  }

  // Both output methods, chosen by the input's length so that either is used.
  vid_select(size % 2 == 0 ? 0 : -1);
  wrefresh(page);
  fuzz::require_on_page(log);
  require(pending_window == nullptr, "a window is left pending");
  check_shown(page);
  pc::set_store_log(nullptr);
  return 0;
}

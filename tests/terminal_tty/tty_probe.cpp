// A program on the stand-in PC alone that the lifecycle tests run in a pseudo-terminal. It installs
// no host, so the terminal host starts by itself at its first service call. It shows the probe
// picture, says "ready" on descriptor 3 once the terminal shows it, then does what its arguments
// say, reporting what it reads on descriptor 3, one line each.
//
//   tty_probe wait <way>   waits for one key, then ends that way: return, exit (std::exit(3)),
//                          throw (an uncaught exception), abort
//   tty_probe keys <n>     reports the next n words of the BIOS read (int 16h 00h) in hex
//   tty_probe dos          reports the bytes of DOS character input (int 21h 08h) until 'q'
//   tty_probe burst        DOS character input until 'q', each character shown on row 1
//   tty_probe flush        reports the first BIOS word, flushes (int 21h 0Ch), says "flushed",
//                          reports the next word
//   tty_probe poll         peeks at the keyboard (int 16h 01h), the display unchanged, until a
//                          key waits, then reports its BIOS word
//   tty_probe overflow     waits for one key, then runs out of stack
//   tty_probe sleep        reads nothing, until a signal ends it
//   tty_probe giveback     reports the first BIOS word, gives the terminal back (as endwin does),
//                          says "given", then once SIGUSR2 comes, reports the next word
//
// Options after those: --hidden (the cursor stays hidden), --thread (all of it runs on a thread
// with a 64 KiB stack), --ignore=N and --handle=N (signal N ignored, or handled by reporting
// "caught N", before the terminal host starts).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "probe_picture.h"
#include "wendril/pc.h"

namespace {

using wendril::pc::Regs;

constexpr int kReportFd = 3;

void report(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(kReportFd, text.data(), text.size());
}

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::uint16_t segment() {
  Regs r;
  r.ah = 0x0F;  // read video mode; the first call starts the terminal host
  wendril::pc::int10(r);
  return r.al == wendril::terminal::kModeMonochrome ? wendril::pc::kMonochromeSegment
                                                    : wendril::pc::kColourSegment;
}

void put(std::uint16_t seg, int row, int column, std::uint16_t cell) {
  wendril::pc::poke16(
      seg, static_cast<std::uint16_t>((row * wendril::terminal::kColumns + column) * 2), cell);
}

void show_probe_picture(std::uint16_t seg) {
  const wendril::terminal::Picture picture = wendril::test::probe_picture();
  for (int row = 0; row < wendril::terminal::kRows; ++row) {
    for (int column = 0; column < wendril::terminal::kColumns; ++column) {
      put(seg, row, column, picture.at(row, column));
    }
  }
  Regs r;
  r.ah = 0x02;
  r.dh = picture.cursor_row;
  r.dl = picture.cursor_column;
  wendril::pc::int10(r);
}

bool key_waiting() {
  Regs r;
  r.ah = 0x01;
  wendril::pc::int16(r);
  return !r.zf;
}

std::uint16_t bios_read() {
  Regs r;
  r.ah = 0x00;
  wendril::pc::int16(r);
  return r.ax();
}

std::uint8_t dos_read() {
  Regs r;
  r.ah = 0x08;
  wendril::pc::int21(r);
  return r.al;
}

void dos_flush() {
  Regs r;
  r.ah = 0x0C;
  r.al = 0x06;
  r.dl = 0xFF;
  wendril::pc::int21(r);
}

// Deep enough to exhaust any stack (the depth is never reached); the frames cannot be folded
// into a loop.
volatile int stack_depth_limit = 1 << 30;
int exhaust_stack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == stack_depth_limit) return frame[0];
  return exhaust_stack(depth + 1) + frame[0];
}

void hide_cursor() {
  Regs r;
  r.ah = 0x01;
  r.ch = 0x20;  // the BIOS shape that shows no cursor
  r.cl = 0x00;
  wendril::pc::int10(r);
}

void on_handled(int signal) { report("caught " + std::to_string(signal)); }

int end_by(const std::string& way) {
  if (way == "exit") std::exit(3);
  if (way == "throw") throw std::runtime_error("the probe throws");
  if (way == "abort") std::abort();
  return 0;
}

struct Run {
  std::string mode;
  std::string argument;
  bool hidden = false;
  int status = 0;
};

int run(Run& how) {
  const std::string& mode = how.mode;
  const std::string& argument = how.argument;
  const std::uint16_t seg = segment();
  if (how.hidden) hide_cursor();
  show_probe_picture(seg);
  // The peek shows the picture: the terminal shows it when "ready" is said.
  (void)key_waiting();
  report("ready");
  if (mode == "wait") {
    (void)bios_read();
    return end_by(argument);
  }
  if (mode == "giveback") {
    report(hex(bios_read(), 4));
    wendril::pc::give_back_console();
    report("given");
    // Until the test has looked at the terminal (it sends SIGUSR2, blocked since the start).
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR2);
    int signal = 0;
    sigwait(&go, &signal);
    report(hex(bios_read(), 4));
    return 0;
  }
  if (mode == "sleep") {
    for (;;) ::pause();
  }
  if (mode == "overflow") {
    (void)bios_read();
    return exhaust_stack(0);
  }
  if (mode == "keys") {
    for (int i = 0; i < std::atoi(argument.c_str()); ++i) report(hex(bios_read(), 4));
    return 0;
  }
  if (mode == "dos") {
    for (;;) {
      const std::uint8_t byte = dos_read();
      report(hex(byte, 2));
      if (byte == 'q') return 0;
    }
  }
  if (mode == "burst") {
    for (int column = 0;; ++column) {
      const std::uint8_t byte = dos_read();
      if (byte == 'q') return 0;
      put(seg, 1, column % wendril::terminal::kColumns, static_cast<std::uint16_t>(0x0700 | byte));
    }
  }
  if (mode == "poll") {
    while (!key_waiting()) ::usleep(1000);
    report(hex(bios_read(), 4));
    return 0;
  }
  if (mode == "flush") {
    report(hex(bios_read(), 4));
    dos_flush();
    report("flushed");
    report(hex(bios_read(), 4));
    return 0;
  }
  return 2;
}

void* run_on_thread(void* how) {
  Run& r = *static_cast<Run*>(how);
  r.status = run(r);
  return nullptr;
}

bool option_value(const std::string& arg, const std::string& name, int& value) {
  if (arg.rfind(name, 0) != 0) return false;
  value = std::atoi(arg.c_str() + name.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Run how;
  how.mode = argc > 1 ? argv[1] : "";
  how.argument = argc > 2 ? argv[2] : "";
  bool thread = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    int signal = 0;
    if (arg == "--hidden") how.hidden = true;
    if (arg == "--thread") thread = true;
    if (option_value(arg, "--ignore=", signal)) ::signal(signal, SIG_IGN);
    if (option_value(arg, "--handle=", signal)) ::signal(signal, on_handled);
  }
  if (how.mode == "giveback") {
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR2);
    ::sigprocmask(SIG_BLOCK, &go, nullptr);
  }
  if (!thread) return run(how);
  constexpr std::size_t kSmallStack = 64 * 1024;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kSmallStack);
  pthread_t worker;
  if (pthread_create(&worker, &attributes, run_on_thread, &how) != 0) return 4;
  pthread_join(worker, nullptr);
  return how.status;
}

// Programs that store and then do anything but read a key, as users write them: a progress
// display, a picture drawn before a sleep or a long computation, a loop that draws without pause.
// Each writes a line to descriptor 3 once a store is made, so the test knows when it was made.
//
//   live_probe progress STEPS PERIOD_MS   "working: step N of STEPS" every PERIOD_MS, no key read,
//                                          the last one kept a second
//   live_probe sleep                       a picture, then a sleep of ten minutes; SIGTERM ends it
//   live_probe compute                     "Working..." then a second of computing, then "Done"
//   live_probe storm SECONDS               a row of digits stored without pause for SECONDS
//   live_probe random COUNT                COUNT stores of a counter at random moments
//   live_probe bell                        a picture, beep(), then a sleep of ten minutes
#include <time.h>
#include <unistd.h>
#include <wendril/adapter.h>
#include <wendril/screen.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace wendril;
using Clock = std::chrono::steady_clock;

constexpr int kReports = 3;

// "LABEL N T": T the monotonic clock in microseconds when the store was made.
void report(const char* label, long n) {
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
          .count();
  char line[96];
  const int size =
      std::snprintf(line, sizeof line, "%s %ld %lld\n", label, n, static_cast<long long>(now));
  if (size > 0) [[maybe_unused]]
    const ssize_t written = ::write(kReports, line, std::size_t(size));
}

void start() {
  initscr();
  stdscr->attrs = attr(LIGHTGRAY, BLUE);
  erase();
  refresh();
}

int progress(int steps, int period_ms) {
  start();
  for (int step = 1; step <= steps; ++step) {
    mvprintw(10, 20, "working: step %d of %d", step, steps);
    refresh();
    report("stored", step);
    std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
  }
  // The last step stays up a while before the terminal is given back.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  endwin();
  return 0;
}

int draw_then_sleep() {
  start();
  mvaddstr(5, 10, "Drawn, then asleep");
  refresh();
  report("stored", 1);
  std::this_thread::sleep_for(std::chrono::minutes(10));
  endwin();
  return 0;
}

int compute() {
  start();
  mvaddstr(5, 10, "Working...");
  refresh();
  report("stored", 1);
  // A computation that makes no call at all for a second.
  volatile std::uint64_t sum = 0;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < end) {
    for (int i = 0; i < 10000; ++i) sum = sum + std::uint64_t(i);
  }
  mvaddstr(6, 10, "Done");
  refresh();
  report("stored", 2);
  std::this_thread::sleep_for(std::chrono::minutes(10));
  return 0;
}

// Every cell of row 12 holds the same digit in the same colour at every moment the program
// leaves it: a picture may show a row part old and part new, but never a cell of one digit in
// another digit's colour.
int storm(int seconds) {
  start();
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  long rounds = 0;
  while (Clock::now() < end) {
    const int digit = static_cast<int>(rounds % 10);
    const Cell cell = static_cast<Cell>((1 + digit % 7) << 8 | ('0' + digit));
    for (int column = 0; column < 80; ++column)
      vid_put_cell(cell, 12, static_cast<std::int16_t>(column));
    ++rounds;
  }
  report("rounds", rounds);
  mvaddstr(20, 10, "Storm over");
  refresh();
  report("stored", 1);
  std::this_thread::sleep_for(std::chrono::minutes(10));
  return 0;
}

int random_moments(int count) {
  start();
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_us(0, 40000);
  for (int n = 1; n <= count; ++n) {
    mvprintw(3, 3, "%6d", n);
    refresh();
    report("stored", n);
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  endwin();
  return 0;
}

int bell() {
  start();
  mvaddstr(5, 10, "Ringing");
  refresh();
  beep();
  report("rang", 1);
  std::this_thread::sleep_for(std::chrono::minutes(10));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int first = argc > 2 ? std::atoi(argv[2]) : 0;
  const int second = argc > 3 ? std::atoi(argv[3]) : 0;
  if (mode == "progress") return progress(first, second);
  if (mode == "sleep") return draw_then_sleep();
  if (mode == "compute") return compute();
  if (mode == "storm") return storm(first);
  if (mode == "random") return random_moments(first);
  if (mode == "bell") return bell();
  std::fprintf(stderr, "live_probe: unknown mode\n");
  return 2;
}

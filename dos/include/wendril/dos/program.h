// The program's life on DOS: what the start-up found and what the exit does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendril::dos {

// Bytes kept for the stack at the top of the program's segment, below what DOS gave.
inline constexpr std::size_t kStackReserve = 6 * 1024;

// The deepest the stack has gone so far, in bytes below its top (the start-up fills the reserve
// with a pattern; the first byte no longer holding it is the deepest one written).
[[nodiscard]] std::size_t stack_peak();

// The value of the DOS environment variable `name` copied into `out` (cut to fit), or false when
// it is not set.
bool environment_value(const char* name, char* out, std::size_t size);

// The first word of the program's command line (the PSP's command tail), upper-cased, cut to fit;
// empty when there is none.
void command_argument(char* out, std::size_t size);

// Writes the display to the file named by the environment variable WENDRIL_DUMP, if it is set:
// what a test reads back of a program that it cannot otherwise see. Called at exit.
void dump_display_if_asked();

// Sets the timer up for fine readings and puts it back (at start and exit).
void start_timer();
void stop_timer();

}  // namespace wendril::dos

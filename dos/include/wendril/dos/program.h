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
// The length of that value; SIZE_MAX when it is not set.
std::size_t environment_length(const char* name);
// The program's path as DOS gives it after the environment (cut to fit); 0 where there is none.
std::size_t program_path(char* out, std::size_t size);

// Writes the display to the file named by the environment variable WENDRIL_DUMP, if it is set:
// what a test reads back of a program that it cannot otherwise see. Called at exit.
void dump_display_if_asked();

// Sets the timer up for fine readings and puts it back (at start and exit).
void start_timer();
void stop_timer();
// The time since start_timer, from the timer.
long long nanoseconds_since_start();

}  // namespace wendril::dos

// What the runtime's C library files share between themselves (not for programs).
#pragma once

namespace wendril::dos {

// Sets errno for a DOS error (minus its code, as the file calls give it); -1.
int set_errno_from_dos(int negative_code);

// Writes out what every open stream holds (at exit). Weak: exit calls it only where the program
// has linked the streams.
[[gnu::weak]] void flush_streams();

// Runs the functions given to atexit, last first.
void run_exit_functions();

}  // namespace wendril::dos

// A DOS command tail (the PSP's text after the program's name) as C's arguments: spaces and tabs
// separate them, and double quotes group spaces into one (the quotes themselves are dropped;
// "" is an empty argument). There is no escape: a quote always groups.
#pragma once

#include <cstddef>

namespace wendril::dos {

// Writes the arguments of `tail` (`length` characters, ending early at a CR) one after another
// into `out`, each followed by a zero; `out` needs room for length + 1. Gives their count.
int split_command_tail(const char* tail, std::size_t length, char* out);

}  // namespace wendril::dos

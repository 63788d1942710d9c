// DOS file handles (int 21h): the few calls the program makes on files. Each returns -1 where DOS
// reports an error (the carry flag).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendril::dos {

// The handles DOS opens for every program.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// 3Dh: open an existing file or device for reading.
int open_for_reading(const char* name);
// 3Ch: create (or truncate) a file for writing.
int create_file(const char* name);
// 3Fh: read up to `size` bytes (at most 0xFFFF at a time); 0 at the end.
long read_handle(int handle, void* into, std::size_t size);
// 40h: write `size` bytes; the count written.
long write_handle(int handle, const void* from, std::size_t size);
// 3Eh: close.
void close_handle(int handle);
// 4400h: whether the handle is a file on a disk rather than a character device (CON, NUL, AUX...).
bool is_disk_file(int handle);

}  // namespace wendril::dos

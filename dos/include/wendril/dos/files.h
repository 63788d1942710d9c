// DOS file handles (int 21h): the calls the runtime makes on files. Each returns a negative number
// where DOS reports an error (the carry flag): minus DOS's error code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendril::dos {

// The handles DOS opens for every program.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// DOS's error codes that the runtime tells apart.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotSameDevice = 0x11;
inline constexpr int kFileExists = 0x50;

// 3Dh: open an existing file or device; access 0 reading, 1 writing, 2 both.
int open_file(const char* name, int access);
inline int open_for_reading(const char* name) { return open_file(name, 0); }
// 3Ch: create (or truncate) a file, open for reading and writing.
int create_file(const char* name);
// 5Bh: create a file that must not exist yet.
int create_new_file(const char* name);
// 3Fh: read up to `size` bytes (at most 0xFFFF at a time); 0 at the end.
long read_handle(int handle, void* into, std::size_t size);
// 40h: write `size` bytes (at most 0xFFFF at a time); the count written.
long write_handle(int handle, const void* from, std::size_t size);
// 3Eh: close.
int close_handle(int handle);
// 42h: move the file pointer from the start (0), where it is (1) or the end (2); where it is now.
long seek_handle(int handle, long offset, int origin);
// 41h: delete a file.
int delete_file(const char* name);
// 56h: rename or move a file on one drive.
int rename_file(const char* from, const char* to);
// 4400h: whether the handle is a file on a disk rather than a character device (CON, NUL, AUX...).
bool is_disk_file(int handle);

}  // namespace wendril::dos

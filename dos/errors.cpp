// errno, and what its values say: the GNU C library's words for them, so that a program prints
// the same on DOS as on Linux.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "c_library.h"
#include "wendril/dos/files.h"

namespace {

// The program's single errno: the macro in <cerrno> reads and writes it through the address
// __errno_location gives.
int error_number = 0;

struct Message {
  int number;
  const char* text;
};

// strerror searches this by number, so the order is free; a number absent here gets the "Unknown
// error" text.
constexpr Message kMessages[] = {
    {0, "Success"},
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EIO, "Input/output error"},
    {EBADF, "Bad file descriptor"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Illegal seek"},
    {EDOM, "Numerical argument out of domain"},
    {ERANGE, "Numerical result out of range"},
    {ENOSYS, "Function not implemented"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EILSEQ, "Invalid or incomplete multibyte or wide character"},
};

}  // namespace

namespace wendril::dos {

// Takes the negated DOS code that the functions in files.cpp return on failure, and returns -1 so
// a caller can set errno and fail in one statement. Codes without a case become EIO.
int set_errno_from_dos(int negative_code) {
  switch (-negative_code) {
    case kFileNotFound:
    case kPathNotFound:
      errno = ENOENT;
      break;
    case kTooManyOpenFiles:
      errno = EMFILE;
      break;
    case kAccessDenied:
      errno = EACCES;
      break;
    case kInvalidHandle:
      errno = EBADF;
      break;
    case kNotSameDevice:
      errno = EXDEV;
      break;
    case kFileExists:
      errno = EEXIST;
      break;
    default:
      errno = EIO;
      break;
  }
  return -1;
}

}  // namespace wendril::dos

extern "C" {

int* __errno_location() noexcept { return &error_number; }

char* strerror(int number) noexcept {
  for (const Message& m : kMessages) {
    if (m.number == number) return const_cast<char*>(m.text);
  }
  // Shared by the calls for unlisted numbers, so the next such call overwrites the text; 32 bytes
  // hold even "Unknown error -2147483648", 25 characters and its zero.
  static char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown error %d", number);
  return unknown;
}

void perror(const char* prefix) {
  // Read before printing, which may itself change errno.
  const char* text = strerror(errno);
  if (prefix != nullptr && *prefix != '\0')
    std::fprintf(stderr, "%s: %s\n", prefix, text);
  else
    std::fprintf(stderr, "%s\n", text);
}

}  // extern "C"

// Opening and reading the help file on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "help_file.h"

namespace wendril::demo {

int open_regular_file(const char* name) {
  // A name that is no regular file now is not opened at all: opening a device can have effects
  // of its own. The check that counts is the one on what was opened, below.
  struct stat info {};
  if (::stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  // Without O_NONBLOCK the open itself would wait for a writer if the name has become a FIFO.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

long read_file(int handle, std::uint8_t* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(handle, into, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

void close_file(int handle) { ::close(handle); }

}  // namespace wendril::demo
